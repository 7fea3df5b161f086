#include "media/playback/aim.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace corvelin::playback {
namespace {

double smoothed(double average, double value) { return average == 0 ? value : average * 0.95 + value * 0.05; }

}  // namespace

void Aim::presented(bool new_frame, double aimed, double presented) {
  if (!(presented > 0)) return;
  last_presented_ = std::max(last_presented_, presented);
  double d = presented - aimed;
  const double latency_before = latency_;
  latency_ = smoothed(latency_, d);
  if (new_frame) {
    // A frame far later than usual (a stall) is limited before it enters the average.
    const double base = new_frame_latency_ > 0 ? new_frame_latency_ : latency_before;
    if (base > 0) d = std::min(d, base + 3 * refresh_);
    new_frame_latency_ = smoothed(new_frame_latency_, d);
  }
  if (!learning) return;
  std::rotate(history_.begin(), history_.begin() + 1, history_.end());
  history_.back() = presented;
  const std::uint64_t before = count_++;
  if (before >= kHistory - 1 && before % (kHistory - 1) == 0) learn_refresh();
}

void Aim::learn_refresh() {
  // Only gaps of a 20 to 250 Hz display: a stalled display or a doubled report says nothing of the refresh.
  std::vector<double> gaps;
  gaps.reserve(kHistory - 1);
  for (std::size_t i = 1; i < kHistory; ++i) {
    const double gap = history_[i] - history_[i - 1];
    if (gap > 0.004 && gap < 0.05) gaps.push_back(gap);
  }
  if (gaps.size() < 30) return;
  // The lower quartile: missed refreshes make gaps of two intervals, never of half a one.
  std::sort(gaps.begin(), gaps.end());
  const double quartile = gaps[gaps.size() / 4];
  if (std::abs(quartile - refresh_) > 0.001) refresh_ = quartile;
}

}  // namespace corvelin::playback
