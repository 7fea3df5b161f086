#pragma once
// The running loudness of the microphone while it is monitored: the integrated loudness of everything heard so
// far, read every 0.4 s. A reading counts once a second of sound has been measured and it is above -70 LUFS,
// so silence and a start that is too short never steer a gain.

#include <cstddef>
#include <span>
#include <vector>

#include "media/sound/loudness/loudness_meter.h"

namespace corvelin::render::live_voice {

class LiveLevel {
 public:
  static constexpr double kSampleRate = 48000;
  // 0.4 s at 48 kHz.
  static constexpr std::size_t kReadingInterval = 75 * 256;

  LiveLevel();

  // Takes one mono block into the meter; true when it took a new reading.
  bool feed(std::span<const float> samples);

  bool has_reading() const { return has_reading_; }
  // The last reading in LUFS, whether it counts or not; minus infinity before the first.
  double level() const { return level_; }

 private:
  loudness_meter::LoudnessMeter meter_;
  std::vector<float> scratch_;  // the block as two identical channels
  std::size_t since_reading_ = 0;
  double level_;
  bool has_reading_ = false;
};

}  // namespace corvelin::render::live_voice
