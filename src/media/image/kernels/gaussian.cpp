/*
 * Blurs a span by summing weighted taps along one axis. gaussian_pass clears the output, then
 * fetches the whole span once per offset into a scratch buffer, which add_weighted adds in.
 * Weights come from the parameters or from gauss_box, which takes the difference of two erf_approx
 * values. Both fetch paths run the offsets in the same order, because float sums depend on it.
 */
#include "media/image/kernels/gaussian.h"

#include <cmath>
#include <cstdlib>

#include "core/numeric/saturating.h"
#include "media/image/kernels/vector_clones.h"

namespace corvelin::image {
namespace {

void add_weighted(const Pixels& tap, float weight, int n, Pixels& acc) {
  for (int ch = 0; ch < 4; ++ch) {
    for (int i = 0; i < n; ++i) acc.c[ch][i] += tap.c[ch][i] * weight;
  }
}

}  // namespace

float erf_approx(float x) {
  const float t = 1.0f / (1.0f + 0.3275911f * std::fabs(x));
  const float poly =
      ((((1.061405429f * t - 1.453152027f) * t + 1.421413741f) * t - 0.284496736f) * t + 0.254829592f) * t;
  // The polynomial covers x >= 0 only; the sign mirrors it and makes x = 0 give exactly 0.
  const float sign = x > 0 ? 1.0f : x < 0 ? -1.0f : 0.0f;
  return sign * (1.0f - poly * std::exp(-x * x));
}

float gauss_box(float k, float sigma) {
  const float q = 0.70710678f / sigma;
  return 0.5f * (erf_approx((k + 0.5f) * q) - erf_approx((k - 0.5f) * q));
}

CORVELIN_VECTOR_CLONES
void gaussian_pass(int axis, const Sampler& input, const Vec4* params, std::size_t param_count, float origin_x,
                   float origin_y, std::uint32_t x0, std::uint32_t y, int n, Pixels& out) {
  const Vec4 head = param_count > 0 ? params[0] : Vec4{};
  const float sigma = head[0];
  // Held in 64 bits so that negating it cannot overflow; a negative count leaves the output clear.
  const std::int64_t taps = saturating_cast<std::int32_t>(head[1]);
  const bool given = head[2] > 0.5f;
  const auto weight = [&](std::int64_t k) {
    if (!given) return gauss_box(static_cast<float>(k), sigma);
    // Offset −5 gives index 9, which is lane 1 of vector 2.
    const std::size_t index = static_cast<std::size_t>(std::llabs(k)) + 4;
    return index / 4 < param_count ? params[index / 4][index % 4] : 0.0f;
  };
  clear(out, n);
  Pixels tap;

  const SamplerDesc& d = input.desc;
  const Placement& at = d.placement;
  // Below 2^21 floats lie at most 1/8 apart, so half-pixel centres are still exact.
  const bool on_grid = d.step_count == 0 && on_texel_grid(d, origin_x, origin_y) &&
                       x0 + static_cast<std::uint32_t>(n) < 2097152u && y < 2097152u;
  if (on_grid) {
    // Every tap is one whole texel away from the last: read texel rows directly.
    const auto cx = static_cast<std::int64_t>(origin_x - at.origin_x) + x0;
    const auto cy = static_cast<std::int64_t>(origin_y - at.origin_y) + y;
    for (std::int64_t k = -taps; k <= taps; ++k) {
      texel_row(input.texels, axis == 0 ? cx + k : cx, axis == 0 ? cy : cy + k, n, d.clear_edge, tap);
      add_weighted(tap, weight(k), n, out);
    }
    return;
  }

  Points base;
  row_points(origin_x, origin_y, x0, y, n, base);
  // The copy keeps the other axis in place, and each tap starts again from base so that rounding
  // does not build up.
  Points shifted = base;
  for (std::int64_t k = -taps; k <= taps; ++k) {
    const float offset = static_cast<float>(k);
    float* moved = axis == 0 ? shifted.x : shifted.y;
    const float* from = axis == 0 ? base.x : base.y;
    for (int i = 0; i < n; ++i) moved[i] = from[i] + offset;
    sample(input, shifted, n, tap);
    add_weighted(tap, weight(k), n, out);
  }
}

}  // namespace corvelin::image
