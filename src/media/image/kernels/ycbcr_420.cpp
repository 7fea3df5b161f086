#include "media/image/kernels/ycbcr_420.h"

#include "media/image/kernels/float_ops.h"
#include "media/image/kernels/half_float.h"

namespace corvelin::image {
namespace {

// Ties to even for 0 ≤ v < 2^23 in the default rounding mode, as a sum the compiler can vectorise.
float round_even(float v) { return (v + 0x1p23f) - 0x1p23f; }

float luma(float r, float g, float b) { return 0.2126f * r + 0.7152f * g + 0.0722f * b; }

// A row's clamped rgb, as its half-float texels hold it.
struct Rgb {
  alignas(64) float c[3][kLanes];
};

void clamped(const Pixels& p, int n, Rgb& out) {
  for (int ch = 0; ch < 3; ++ch) {
    for (int i = 0; i < n; ++i) out.c[ch][i] = clamp01(half_store(p.c[ch][i]));
  }
}

void luma_bytes(const Rgb& v, int n, std::uint8_t* out) {
  for (int i = 0; i < n; ++i) {
    out[i] = static_cast<std::uint8_t>(round_even(16 + 219 * luma(v.c[0][i], v.c[1][i], v.c[2][i])));
  }
}

}  // namespace

void ycbcr420_rows(const Pixels& upper, const Pixels& lower, int n, std::uint8_t* luma_upper, std::uint8_t* luma_lower,
                   std::uint8_t* cbcr) {
  Rgb a;
  Rgb b;
  clamped(upper, n, a);
  clamped(lower, n, b);
  luma_bytes(a, n, luma_upper);
  if (luma_lower != nullptr) luma_bytes(b, n, luma_lower);
  for (int x = 0; 2 * x < n; ++x) {
    const int left = 2 * x;
    const int right = left + 1 < n ? left + 1 : left;
    float mean[3];
    for (int ch = 0; ch < 3; ++ch) {
      mean[ch] = (a.c[ch][left] + a.c[ch][right] + b.c[ch][left] + b.c[ch][right]) * 0.25f;
    }
    const float l = luma(mean[0], mean[1], mean[2]);
    cbcr[2 * x] = static_cast<std::uint8_t>(round_even(128 + 224 * (mean[2] - l) / 1.8556f));
    cbcr[2 * x + 1] = static_cast<std::uint8_t>(round_even(128 + 224 * (mean[0] - l) / 1.5748f));
  }
}

}  // namespace corvelin::image
