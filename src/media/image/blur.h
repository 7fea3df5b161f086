#pragma once
// Gaussian blurs as two separable passes. Radii below 16 are blurred at full resolution; larger ones on a
// grid box-halved b times (b = 2 … 64), on which a pass needs at most 64 taps a side for radii below
// 1,024. A pass with its weights given, a full weight row, whole-texel alignment and at most 64 taps a
// side runs as the tiled pass that loads each source row once; any other as a plain op 14 or 15 pass. Both
// sum the same taps with the same weights in the same order, so the choice changes no value.

#include <cstdint>
#include <vector>

#include "media/image/kernels/vec4.h"

namespace corvelin::image {

// From this many taps a side the passes compute their own weights instead of reading them.
inline constexpr std::uint32_t kBlurComputedWeightsFrom = 380;
// The most taps a side of the tiled pass.
inline constexpr std::uint32_t kBlurTiledMostTaps = 64;
// The most taps a side of any blur pass: a radius beyond about 32,000 canvas units (an outside value,
// never a picture's) blurs with this many rather than keep a frame busy for hours.
inline constexpr std::uint32_t kBlurMostTaps = 2048;

// The reduction of a blur of radius sigma: 1 (full resolution) for sigma / 8 below 2 or NaN, else
// 2^floor(log2(sigma / 8)) up to 64.
std::uint32_t blur_reduction(double sigma);

// The taps a side for a standard deviation in texels: max(ceil(4 sigma), 1), at most kBlurMostTaps.
std::uint32_t blur_taps(double sigma);

// A blur pass's parameter vectors: P0 = (sigma, n, given, full); from P1 the weights w0 … wn (the Gaussian
// integrated over each texel's box), four to a vector, when n is below kBlurComputedWeightsFrom; then,
// when it fits in the 96 vectors, the full row W0 … W2n (Wj = w|j − n|) from P[full], padded with zeros
// to a multiple of four of at least 2n + 8.
std::vector<Vec4> blur_params(double sigma, std::uint32_t n);

}  // namespace corvelin::image
