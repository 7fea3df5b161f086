#include "app/shell/model/timing_summary.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include <fmt/format.h>

namespace corvelin::app {
namespace {

// The sample at round((n - 1) × fraction), halves away from zero.
float at_fraction(const std::vector<float>& sorted, double fraction) {
  const auto index = static_cast<std::size_t>(std::round(static_cast<double>(sorted.size() - 1) * fraction));
  return sorted[std::min(index, sorted.size() - 1)];
}

// The total order of 32-bit floats: negative NaNs first, then -inf ... -0, +0 ... +inf, positive NaNs.
bool total_less(float a, float b) {
  const auto key = [](float f) {
    std::int32_t bits = 0;
    static_assert(sizeof bits == sizeof f);
    __builtin_memcpy(&bits, &f, sizeof f);
    return bits < 0 ? std::numeric_limits<std::int32_t>::min() - bits - 1 : bits;
  };
  return key(a) < key(b);
}

}  // namespace

std::optional<std::string> paint_summary(std::string_view name, std::span<const float> samples) {
  if (samples.empty()) return std::nullopt;
  std::vector<float> sorted(samples.begin(), samples.end());
  std::stable_sort(sorted.begin(), sorted.end(), total_less);
  return fmt::format("{} {}, p50 {:.2f} / p95 {:.2f} / p99 {:.2f} ms", sorted.size(), name, at_fraction(sorted, 0.5),
                     at_fraction(sorted, 0.95), at_fraction(sorted, 0.99));
}

}  // namespace corvelin::app
