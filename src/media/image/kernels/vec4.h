#pragma once
// Four-component vectors of the image engine: a kernel's parameter vector or a colour as the kernels
// compute it (f32), and the same as callers compute it (f64) before it is narrowed for storage.

#include <array>

namespace corvelin::image {

using Vec4 = std::array<float, 4>;
using Vec4d = std::array<double, 4>;

}  // namespace corvelin::image
