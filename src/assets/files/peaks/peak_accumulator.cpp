/*
 * Folds planar samples into one peak per bucket, carrying the open bucket's count and maximum from
 * one add_planes call to the next, so chunk borders don't shift the peaks. finish flushes a partly
 * filled bucket and moves the list out.
 */
#include "assets/files/peaks/peak_accumulator.h"

#include <algorithm>
#include <cmath>

namespace corvelin {

void PeakAccumulator::add_planes(std::span<const std::span<const float>> planes) {
  if (planes.empty()) return;
  std::size_t frames = planes[0].size();
  for (const auto& plane : planes) frames = std::min(frames, plane.size());
  for (std::size_t f = 0; f < frames; ++f) {
    for (const auto& plane : planes) {
      const float magnitude = std::abs(plane[f]);
      if (magnitude > largest_) largest_ = magnitude;  // NaN never counts
    }
    if (++in_bucket_ == frames_per_peak_) {
      peaks_.push_back(std::min(largest_, 1.0f));
      in_bucket_ = 0;
      largest_ = 0;
    }
  }
}

std::vector<float> PeakAccumulator::finish() && {
  if (in_bucket_ > 0) peaks_.push_back(std::min(largest_, 1.0f));
  return std::move(peaks_);
}

}  // namespace corvelin
