#pragma once
// The ops that read their input at points other than the one they compute: 0 (a plain read), 12 and 13
// (morphology over a disc), 16 (zoom blur), 17 (one pass of the motion-blur cascade), 19 (pixellate) and
// 39 (motion blur by sample maps). Each draws one target row from sampler 0; ops 14 and 15 are the
// Gaussian passes of gaussian.h.

#include <cstddef>
#include <cstdint>

#include "media/image/kernels/op.h"
#include "media/image/kernels/pixels.h"
#include "media/image/kernels/sampler.h"

namespace corvelin::image {

// True for the ops above.
bool is_sampling_op(Op op);

// `params` holds `param_count` vectors; vectors past the end read as zero.
void sampling_op(Op op, const Sampler& input, const Vec4* params, std::size_t param_count, float origin_x,
                 float origin_y, std::uint32_t x0, std::uint32_t y, int n, Pixels& out);

}  // namespace corvelin::image
