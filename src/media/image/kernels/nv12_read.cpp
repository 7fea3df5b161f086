#include "media/image/kernels/nv12_read.h"

#include <algorithm>
#include <cmath>

#include "core/numeric/saturating.h"
#include "media/image/kernels/float_ops.h"
#include "media/image/kernels/half_float.h"
#include "media/image/kernels/halving.h"

namespace corvelin::image {

namespace {

// (R, G, B, 1) from 8-bit-scaled luma and chroma by the conversion values.
Vec4 converted(const Vec4& conversion, float luma, float cb, float cr) {
  const auto [kr, kb, full, height] = conversion;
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

// Where the chroma of a luma row or column lies between two chroma texels: the first and the fraction.
struct ChromaAt {
  std::int64_t first;
  float fraction;
};

ChromaAt chroma_at(std::int64_t luma) {
  const float u = (static_cast<float>(luma) + 0.5f) / 2 - 0.5f;
  const float base = std::floor(u);
  return {saturating_cast<std::int32_t>(base), u - base};
}

std::int64_t source_row(const Vec4& conversion, std::int64_t y0) {
  return saturating_cast<std::int32_t>(conversion[3]) - 1 - y0;
}

}  // namespace

Vec4 nv12_at(const Nv12Planes& planes, std::int64_t x, std::int64_t y0) {
  const std::int64_t y = source_row(planes.conversion, y0);
  const float luma = 255.0f * texel(planes.luma, x, y, false)[0];
  const ChromaAt cx = chroma_at(x);
  const ChromaAt cy = chroma_at(y);
  const auto at = [&](std::int64_t dx, std::int64_t dy) {
    return texel(planes.chroma, cx.first + dx, cy.first + dy, false);
  };
  const Vec4 c00 = at(0, 0), c10 = at(1, 0), c01 = at(0, 1), c11 = at(1, 1);
  const float fx = cx.fraction;
  const float fy = cy.fraction;
  const float cb = 255.0f * mix(mix(c00[0], c10[0], fx), mix(c01[0], c11[0], fx), fy);
  const float cr = 255.0f * mix(mix(c00[1], c10[1], fx), mix(c01[1], c11[1], fx), fy);
  return converted(planes.conversion, luma, cb, cr);
}

void nv12_row(const Nv12Planes& planes, std::uint32_t x0, std::uint32_t y, int n, Pixels& out) {
  const TexelSource& luma = planes.luma;
  const TexelSource& chroma = planes.chroma;
  if (luma.empty() || chroma.empty() || luma.storage != TexelStorage::r8 || chroma.storage != TexelStorage::rg8 ||
      luma.fault != nullptr || chroma.fault != nullptr) {
    for (int i = 0; i < n; ++i) set_lane(out, i, nv12_at(planes, x0 + static_cast<std::uint32_t>(i), y));
    return;
  }
  // The same values as nv12_at, with what a row shares worked out once and the bytes read directly.
  const auto clamped = [](std::int64_t v, std::uint32_t size) { return std::clamp<std::int64_t>(v, 0, size - 1); };
  const std::int64_t row = source_row(planes.conversion, y);
  const ChromaAt cy = chroma_at(row);
  const auto* luma_row = static_cast<const std::uint8_t*>(luma.data) + clamped(row, luma.height) * luma.width;
  const auto* chroma_data = static_cast<const std::uint8_t*>(chroma.data);
  const std::uint8_t* upper = chroma_data + clamped(cy.first, chroma.height) * chroma.width * 2;
  const std::uint8_t* lower = chroma_data + clamped(cy.first + 1, chroma.height) * chroma.width * 2;
  for (int i = 0; i < n; ++i) {
    const std::int64_t x = std::int64_t{x0} + i;
    const ChromaAt cx = chroma_at(x);
    const std::int64_t left = 2 * clamped(cx.first, chroma.width);
    const std::int64_t right = 2 * clamped(cx.first + 1, chroma.width);
    const float fx = cx.fraction;
    const auto between = [&](int c) {
      const float low = mix(unorm8(upper[left + c]), unorm8(upper[right + c]), fx);
      const float high = mix(unorm8(lower[left + c]), unorm8(lower[right + c]), fx);
      return 255.0f * mix(low, high, cy.fraction);
    };
    set_lane(out, i, converted(planes.conversion, 255.0f * unorm8(luma_row[clamped(x, luma.width)]), between(0),
                               between(1)));
  }
}

void nv12_level_row(const Nv12Planes& planes, std::uint32_t hx, std::uint32_t hy, std::uint32_t base_width,
                    std::uint32_t base_height, std::uint32_t x0, std::uint32_t y, int n, Pixels& out) {
  level_row(hx, hy, base_width, base_height, x0, y, n, out,
            [&](std::uint32_t x, std::uint32_t row) { return r16(nv12_at(planes, x, row)); });
}

}  // namespace corvelin::image
