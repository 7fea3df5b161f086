#pragma once
// Gaussian blur passes (ops 14 along x and 15 along y). P0 = (sigma, n, given, …): the pass sums the input
// at p + k along its axis for k from −n to n, in that order, each times the weight of offset k: the float
// at index |k| + 4 of the parameters when the weights are given, else the Gaussian integrated over the
// pixel box at offset k. All in f32.

#include <cstddef>
#include <cstdint>

#include "media/image/kernels/pixels.h"
#include "media/image/kernels/sampler.h"

namespace corvelin::image {

// erf by Abramowitz and Stegun 7.1.26, in f32.
float erf_approx(float x);

// The Gaussian of standard deviation sigma integrated over the pixel box at offset k.
float gauss_box(float k, float sigma);

// The blur pass along axis 0 (x) or 1 (y) over one target row. `params` holds `param_count` vectors;
// weights past their end read 0.
void gaussian_pass(int axis, const Sampler& input, const Vec4* params, std::size_t param_count, float origin_x,
                   float origin_y, std::uint32_t x0, std::uint32_t y, int n, Pixels& out);

}  // namespace corvelin::image
