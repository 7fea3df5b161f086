/*
 * Reduces sound to one mean square per window, then judges the windows against their own noise
 * floor. Both dB measures take floor(), raise it by a fixed ratio, lift that threshold to at least
 * 40 dB below the peak and let voiced() pick the windows. Without windows, or without any that
 * pass, they give no value.
 */
#include "media/deep_filter/voice_windows.h"

#include <algorithm>
#include <cmath>
#include <compare>

namespace corvelin::deep_filter {
namespace {

constexpr double kSilence = 1e-30;

// Sorted by the total order of doubles, so NaNs have a place and the sort is well defined.
std::vector<double> sorted(std::vector<double> levels) {
  std::sort(levels.begin(), levels.end(),
            [](double a, double b) { return std::strong_order(a, b) == std::strong_ordering::less; });
  return levels;
}

// The loudest window in the same order.
double peak(const std::vector<double>& levels) {
  // `levels` must not be empty; both callers return early when floor() has no value.
  return *std::max_element(levels.begin(), levels.end(),
                           [](double a, double b) { return std::strong_order(a, b) == std::strong_ordering::less; });
}

}  // namespace

WindowLevels::WindowLevels(std::size_t channels, std::size_t window_frames)
    : window_samples_(std::max<std::size_t>(channels, 1) * std::max<std::size_t>(window_frames, 1)) {}

void WindowLevels::add(std::span<const float> samples, std::vector<double>& levels) {
  for (const float x : samples) {
    const double v = x;
    sum_ += v * v;
    if (++filled_ == window_samples_) {
      levels.push_back(sum_ / static_cast<double>(window_samples_));
      sum_ = 0;
      filled_ = 0;
    }
  }
}

double level_db(double level) { return 10 * std::log10(level >= kSilence ? level : kSilence); }

std::optional<double> VoiceWindows::floor() const {
  if (before.empty()) return std::nullopt;
  const std::vector<double> quietest = sorted(before);
  // Integer division rounds down: 25 windows average the 2 quietest, and 7 windows would give 0,
  // so the single quietest is used.
  const std::size_t n = std::max<std::size_t>(quietest.size() / 10, 1);
  double sum = 0;
  for (std::size_t i = 0; i < n; ++i) sum += quietest[i];
  return sum / static_cast<double>(n);
}

std::vector<std::size_t> VoiceWindows::voiced(double threshold) const {
  std::vector<std::size_t> indices;
  for (std::size_t i = 0; i < before.size(); ++i)
    if (before[i] > 0 && before[i] >= threshold) indices.push_back(i);
  return indices;
}

std::optional<double> VoiceWindows::voice_kept_db() const {
  const std::optional<double> level = floor();
  if (!level) return std::nullopt;
  // 10^0.6 ≈ 3.98 is 6 dB as a power ratio. The peak stands second because std::max returns its
  // first argument when the second is NaN.
  const double threshold = std::max(*level * std::pow(10.0, 0.6), peak(before) * 1e-4);
  double kept = 0, had = 0;
  bool any = false;
  for (const std::size_t i : voiced(threshold)) {
    // Leaving the window out of both sums keeps the comparison to the same windows.
    if (i >= after.size()) continue;
    kept += after[i];
    had += before[i];
    any = true;
  }
  if (!any) return std::nullopt;
  return level_db(kept) - level_db(had);
}

std::optional<double> VoiceWindows::voice_over_floor_db() const {
  const std::optional<double> level = floor();
  if (!level) return std::nullopt;
  const double threshold = std::max(*level * std::pow(10.0, 1.5), peak(before) * 1e-4);
  const std::vector<std::size_t> indices = voiced(threshold);
  if (indices.empty()) return std::nullopt;
  double sum = 0;
  for (const std::size_t i : indices) sum += before[i];
  return level_db(sum / static_cast<double>(indices.size())) - level_db(*level);
}

}  // namespace corvelin::deep_filter
