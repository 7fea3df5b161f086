#include "media/image/kernels/ycbcr_420.h"

#include <bit>
#include <cstdint>

#include "media/image/kernels/vector_clones.h"

namespace corvelin::image {
namespace {

// Ties to even for 0 ≤ v < 2^23 in the default rounding mode, as a sum the compiler can vectorise.
float round_even(float v) { return (v + 0x1p23f) - 0x1p23f; }

float luma(float r, float g, float b) { return 0.2126f * r + 0.7152f * g + 0.0722f * b; }

// A row's clamped rgb, as its half-float texels hold it.
struct Rgb {
  alignas(64) float c[3][kLanes];
};

// clamp01(half_store(v)) in fewer steps, the same for every float (checked over all 2^32 patterns): past the
// clamp, half_store's overflow to infinity changes nothing, and its flush below 2^-14 and the clamp's lower
// bound are one test.
float clamped_level(float v) {
  const float cut = std::bit_cast<float>(std::bit_cast<std::uint32_t>(v) & 0xFFFFE000u);
  return cut >= 0x1p-14f ? (cut < 1.0f ? cut : 1.0f) : 0.0f;
}

CORVELIN_VECTOR_CLONES
void clamped(const Pixels& p, int n, Rgb& out) {
  for (int ch = 0; ch < 3; ++ch) {
    for (int i = 0; i < n; ++i) out.c[ch][i] = clamped_level(p.c[ch][i]);
  }
}

CORVELIN_VECTOR_CLONES
void luma_bytes(const Rgb& v, int n, std::uint8_t* out) {
  for (int i = 0; i < n; ++i) {
    out[i] = static_cast<std::uint8_t>(round_even(16 + 219 * luma(v.c[0][i], v.c[1][i], v.c[2][i])));
  }
}

}  // namespace

CORVELIN_VECTOR_CLONES
void ycbcr420_rows(const Pixels& upper, const Pixels& lower, int n, std::uint8_t* luma_upper, std::uint8_t* luma_lower,
                   std::uint8_t* cbcr) {
  Rgb a;
  Rgb b;
  clamped(upper, n, a);
  clamped(lower, n, b);
  luma_bytes(a, n, luma_upper);
  if (luma_lower != nullptr) luma_bytes(b, n, luma_lower);
  // The 2 × 2 means first, then each block's Cb and Cr, in loops of their own that vectorise (the divisions
  // were most of this function's time one block at a time); a last odd column counts twice, after them.
  const int pairs = n / 2;
  alignas(64) float mean[3][kLanes / 2 + 1];
  for (int ch = 0; ch < 3; ++ch) {
    const float* top = a.c[ch];
    const float* under = b.c[ch];
    for (int x = 0; x < pairs; ++x) {
      mean[ch][x] = (top[2 * x] + top[2 * x + 1] + under[2 * x] + under[2 * x + 1]) * 0.25f;
    }
    if (n % 2 != 0) mean[ch][pairs] = (top[n - 1] + top[n - 1] + under[n - 1] + under[n - 1]) * 0.25f;
  }
  const int blocks = pairs + n % 2;
  for (int x = 0; x < blocks; ++x) {
    const float l = luma(mean[0][x], mean[1][x], mean[2][x]);
    cbcr[2 * x] = static_cast<std::uint8_t>(round_even(128 + 224 * (mean[2][x] - l) / 1.8556f));
    cbcr[2 * x + 1] = static_cast<std::uint8_t>(round_even(128 + 224 * (mean[0][x] - l) / 1.5748f));
  }
}

}  // namespace corvelin::image
