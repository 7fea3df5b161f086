/*
 * Computes normalised Gaussian weights and applies them to a plane, rows first into a second
 * buffer and then columns back into the plane. Weights are not rescaled where the kernel hangs
 * over the border, so values fade towards the edges. Both passes take the middle weight as the
 * centre, which needs a kernel of odd length like those `gaussian` returns.
 */
#include "media/text/shadow_blur.h"

#include <algorithm>
#include <cmath>

namespace corvelin::text {
namespace {

// Bounds the kernel at 131,073 weights and keeps the cast to an integer defined for a huge or
// infinite sigma.
constexpr double kMostRadius = 65536;

// out[j] = Σ kernel[k] × in[j + k − r] over the taps that land inside [0, n).
void blur_row(const float* in, float* out, std::size_t n, std::span<const float> kernel) {
  const std::ptrdiff_t r = std::ptrdiff_t(kernel.size() / 2);
  const std::ptrdiff_t count = std::ptrdiff_t(n);
  for (std::ptrdiff_t j = 0; j < count; ++j) {
    // Trims the taps to the row once, so the inner loop needs no bounds check. With n = 5, r = 2
    // and j = 0, k runs from 2 to 4 and reads in[0] to in[2].
    const std::ptrdiff_t first = std::max<std::ptrdiff_t>(0, r - j);
    const std::ptrdiff_t last = std::min<std::ptrdiff_t>(2 * r, count - 1 - j + r);
    float sum = 0;
    for (std::ptrdiff_t k = first; k <= last; ++k) sum += kernel[std::size_t(k)] * in[j + k - r];
    out[j] = sum;
  }
}

}  // namespace

std::vector<float> gaussian(double sigma) {
  // Written as a negation so that NaN also gives an empty kernel.
  if (!(sigma > 0)) return {};
  // Sigma 1.5 gives r = ceil(4.5) = 5, hence 11 weights.
  const auto r = std::ptrdiff_t(std::min(std::ceil(3 * sigma), kMostRadius));
  std::vector<float> weights;
  weights.reserve(std::size_t(2 * r + 1));
  float sum = 0;
  for (std::ptrdiff_t i = -r; i <= r; ++i) {
    weights.push_back(float(std::exp(-double(i * i) / (2 * sigma * sigma))));
    sum += weights.back();
  }
  for (auto& w : weights) w /= sum;
  return weights;
}

void blur_plane(std::vector<float>& plane, std::uint32_t width, std::uint32_t height, std::span<const float> kernel) {
  // An empty kernel leaves the plane as it is, so a sigma of 0 means no blur.
  if (kernel.empty() || plane.size() != std::size_t(width) * height || plane.empty()) return;
  // A separate buffer, because each output value reads neighbours that must not be blurred yet.
  std::vector<float> pass(plane.size());
  for (std::uint32_t y = 0; y < height; ++y)
    blur_row(plane.data() + std::size_t(y) * width, pass.data() + std::size_t(y) * width, width, kernel);

  // Vertically whole rows at a time: each output row gathers the weighted rows around it.
  const std::ptrdiff_t r = std::ptrdiff_t(kernel.size() / 2);
  const std::ptrdiff_t rows = height;
  for (std::ptrdiff_t y = 0; y < rows; ++y) {
    float* out = plane.data() + std::size_t(y) * width;
    // The row still holds the unblurred values. They can go, as this pass reads from `pass` alone.
    std::fill(out, out + width, 0.0f);
    const std::ptrdiff_t first = std::max<std::ptrdiff_t>(0, r - y);
    const std::ptrdiff_t last = std::min<std::ptrdiff_t>(2 * r, rows - 1 - y + r);
    for (std::ptrdiff_t k = first; k <= last; ++k) {
      const float w = kernel[std::size_t(k)];
      const float* in = pass.data() + std::size_t(y + k - r) * width;
      for (std::uint32_t x = 0; x < width; ++x) out[x] += w * in[x];
    }
  }
}

}  // namespace corvelin::text
