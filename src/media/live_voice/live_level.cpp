#include "media/live_voice/live_level.h"

#include <cmath>
#include <limits>

namespace corvelin::render::live_voice {

// The meter hears the voice on both sides, as the monitor plays it; it only reads loudness.
LiveLevel::LiveLevel()
    : meter_(loudness_meter::LoudnessMeter::create(2, kSampleRate, false)),
      level_(-std::numeric_limits<double>::infinity()) {}

bool LiveLevel::feed(std::span<const float> samples) {
  scratch_.resize(samples.size() * 2);
  for (std::size_t i = 0; i < samples.size(); ++i) scratch_[2 * i] = scratch_[2 * i + 1] = samples[i];
  meter_.process_interleaved_frames(scratch_, samples.size());

  since_reading_ += samples.size();
  if (since_reading_ < kReadingInterval) return false;
  since_reading_ = 0;
  level_ = meter_.integrated();
  // Ten 100 ms blocks: a second measured.
  const bool a_second = meter_.blocks().size() >= 10;
  has_reading_ = std::isfinite(level_) && level_ > -70 && a_second;
  return true;
}

}  // namespace corvelin::render::live_voice
