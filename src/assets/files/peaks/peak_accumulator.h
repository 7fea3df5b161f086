#pragma once
// A sound's coarse waveform: the largest magnitude over all channels of every run of frames, made as the
// sound streams past.

#include <cstdint>
#include <span>
#include <vector>

namespace corvelin {

class PeakAccumulator {
 public:
  explicit PeakAccumulator(std::uint32_t frames_per_peak) : frames_per_peak_(frames_per_peak ? frames_per_peak : 1) {}

  // One list of samples per channel; as many frames as the shortest list holds.
  void add_planes(std::span<const std::span<const float>> planes);
  // The peaks, each from 0 to 1, the last one over the frames left over.
  std::vector<float> finish() &&;

 private:
  std::vector<float> peaks_;
  std::uint32_t frames_per_peak_;
  std::uint32_t in_bucket_ = 0;
  float largest_ = 0;
};

}  // namespace corvelin
