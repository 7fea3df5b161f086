#pragma once
// The live microphone's level meter: 100 ms windows of RMS and peak, a peak hold that stays 1.5 s and then falls
// 20 dB a second, and the judgement behind the recording room's warning that a microphone gives no sound: 3 s of
// windows of exact zeros is silent (muted or unplugged), 3 s below -70 dBFS is quiet (turned down or the wrong
// input). Fed on the live feed's delivery thread, read by the room's poll; the lock is taken once per call.

#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "core/time/time.h"

namespace corvelin::record::sound {

namespace mic_signal {
// Every window since `since` (seconds on the host clock) had exact zeros only.
struct Silent {
  double since = 0;
  friend bool operator==(const Silent&, const Silent&) = default;
};
// Every window since `since` was below -70 dBFS.
struct Quiet {
  double since = 0;
  friend bool operator==(const Quiet&, const Quiet&) = default;
};
struct Sound {
  friend bool operator==(const Sound&, const Sound&) = default;
};
}  // namespace mic_signal

using MicSignal = std::variant<mic_signal::Silent, mic_signal::Quiet, mic_signal::Sound>;

struct MicReading {
  Time time;  // the end of the last closed window
  MicSignal signal = mic_signal::Sound{};
  double rms_db = -120;   // dBFS, at least -120
  double peak_db = -120;  // dBFS, at least -120
  double held_db = -120;  // dBFS, at least -120
  std::uint64_t windows = 0;
  friend bool operator==(const MicReading&, const MicReading&) = default;
};

class MicMeter {
 public:
  // Interleaved stereo at 48 kHz whose first frame is at `time`; a lone value at the end is no frame. Samples
  // that are not finite count as silence, so a device sending them can't push the levels off the scale.
  void feed(std::span<const float> samples, Time time);
  // None until the first window closes.
  std::optional<MicReading> reading() const;

 private:
  void close_window(Time end);

  mutable std::mutex mutex_;
  bool window_open_ = false;
  Time window_start_;
  double sum_of_squares_ = 0;
  std::uint32_t window_frames_ = 0;
  float window_peak_ = 0;
  std::optional<MicReading> reading_;
  std::optional<Time> hold_time_;
  std::optional<Time> quiet_since_;
  std::optional<Time> zero_since_;
};

// The room's warning for a microphone called `name`.
std::string no_signal_sentence(std::string_view name, const MicSignal& signal);

}  // namespace corvelin::record::sound
