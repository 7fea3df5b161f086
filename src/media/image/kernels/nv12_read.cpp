#include "media/image/kernels/nv12_read.h"

#include <cmath>

#include "core/numeric/saturating.h"
#include "media/image/kernels/float_ops.h"
#include "media/image/kernels/half_float.h"
#include "media/image/kernels/halving.h"

namespace corvelin::image {

Vec4 nv12_at(const Nv12Planes& planes, std::int64_t x, std::int64_t y0) {
  const auto [kr, kb, full, height] = planes.conversion;
  const std::int64_t y = saturating_cast<std::int32_t>(height) - 1 - y0;
  const float luma = 255.0f * texel(planes.luma, x, y, false)[0];

  const float ux = (static_cast<float>(x) + 0.5f) / 2 - 0.5f;
  const float uy = (static_cast<float>(y) + 0.5f) / 2 - 0.5f;
  const float bx = std::floor(ux);
  const float by = std::floor(uy);
  const float fx = ux - bx;
  const float fy = uy - by;
  const std::int64_t cx = saturating_cast<std::int32_t>(bx);
  const std::int64_t cy = saturating_cast<std::int32_t>(by);
  const auto at = [&](std::int64_t dx, std::int64_t dy) { return texel(planes.chroma, cx + dx, cy + dy, false); };
  const Vec4 c00 = at(0, 0), c10 = at(1, 0), c01 = at(0, 1), c11 = at(1, 1);
  const float cb = 255.0f * mix(mix(c00[0], c10[0], fx), mix(c01[0], c11[0], fx), fy);
  const float cr = 255.0f * mix(mix(c00[1], c10[1], fx), mix(c01[1], c11[1], fx), fy);

  float yp = 0, pb = 0, pr = 0;
  if (full > 0.5f) {
    yp = luma / 255;
    pb = (cb - 128) / 254;
    pr = (cr - 128) / 254;
  } else {
    yp = (luma - 16) / 219;
    pb = (cb - 128) / 224;
    pr = (cr - 128) / 224;
  }
  const float r = yp + 2 * (1 - kr) * pr;
  const float b = yp + 2 * (1 - kb) * pb;
  const float g = (yp - kr * r - kb * b) / (1 - kr - kb);
  return {r, g, b, 1};
}

void nv12_row(const Nv12Planes& planes, std::uint32_t x0, std::uint32_t y, int n, Pixels& out) {
  for (int i = 0; i < n; ++i) set_lane(out, i, nv12_at(planes, x0 + static_cast<std::uint32_t>(i), y));
}

void nv12_level_row(const Nv12Planes& planes, std::uint32_t hx, std::uint32_t hy, std::uint32_t base_width,
                    std::uint32_t base_height, std::uint32_t x0, std::uint32_t y, int n, Pixels& out) {
  level_row(hx, hy, base_width, base_height, x0, y, n, out,
            [&](std::uint32_t x, std::uint32_t row) { return r16(nv12_at(planes, x, row)); });
}

}  // namespace corvelin::image
