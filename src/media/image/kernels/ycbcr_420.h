#pragma once
// Video-range BT.709 4:2:0 from engine values, for the encoders. The values are taken as a half-float
// texel keeps them (premultiplied and encoded as they are, never unpremultiplied), their rgb clamped to
// [0, 1] with NaN as 0; luma(c) = 0.2126 r + 0.7152 g + 0.0722 b, all in f32:
//   Y  = round(16 + 219 luma(rgb))
//   Cb = round(128 + 224 (c.b − luma(c)) / 1.8556), Cr = round(128 + 224 (c.r − luma(c)) / 1.5748)
// where c is the mean of a 2 × 2 block, a last odd column or row counting twice. Rounding is to the
// nearest with ties to even.

#include <cstdint>

#include "media/image/kernels/pixels.h"

namespace corvelin::image {

// One pair of plane rows, n texels from an even column: `upper` holds the values of the upper row and
// `lower` those of the row below it (the upper row again when it is the last of an odd height). Writes n
// luma bytes of the upper row, n of the lower row when `luma_lower` is not null, and ceil(n / 2) CbCr
// pairs.
void ycbcr420_rows(const Pixels& upper, const Pixels& lower, int n, std::uint8_t* luma_upper, std::uint8_t* luma_lower,
                   std::uint8_t* cbcr);

}  // namespace corvelin::image
