/*
 * Reduces interleaved stereo to one reading per 4,800 frames. `feed` adds each frame to a sum of
 * squares and a peak, and `close_window` turns those into levels, moves the held peak, judges the
 * signal, publishes the reading and clears the sums. A window may span several calls of `feed`,
 * since its state stays in the members, and one call may close several windows. One mutex guards
 * that state, so `reading` copies the last finished result and can't see a window half counted.
 */
#include "record/sound/meter.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

namespace corvelin::record::sound {
namespace {

constexpr std::uint32_t kWindowFrames = 4'800;  // 100 ms
constexpr double kFloorDb = -120;
constexpr double kQuietDb = -70;
constexpr double kHoldSeconds = 1.5;
// A stretch counts once it has lasted 3 s, with room for the rounding of the window times.
constexpr double kStretchSeconds = 2.999999;

double level_db(double amplitude) { return amplitude > 0 ? std::max(20 * std::log10(amplitude), kFloorDb) : kFloorDb; }

float finite_or_zero(float x) { return std::isfinite(x) ? x : 0.0f; }

}  // namespace

void MicMeter::feed(std::span<const float> samples, Time time) {
  const std::lock_guard lock(mutex_);
  const std::size_t frames = samples.size() / 2;
  for (std::size_t i = 0; i < frames; ++i) {
    const auto offset = static_cast<std::int64_t>(i);
    if (!window_open_) {
      window_open_ = true;
      window_start_ = time + Time{offset * Time::per_sample_48k};
    }
    const float left = finite_or_zero(samples[2 * i]);
    const float right = finite_or_zero(samples[2 * i + 1]);
    // The RMS goes by the mean of both channels, the peak by the louder one: a steady 0.5 on the
    // left alone reads about -12 dBFS RMS and -6 dBFS peak.
    const double mid = (static_cast<double>(left) + right) / 2;
    sum_of_squares_ += mid * mid;
    window_peak_ = std::max({window_peak_, std::abs(left), std::abs(right)});
    if (++window_frames_ == kWindowFrames) close_window(time + Time{(offset + 1) * Time::per_sample_48k});
  }
}

void MicMeter::close_window(Time end) {
  const double rms_db = sum_of_squares_ > 0 ? level_db(std::sqrt(sum_of_squares_ / kWindowFrames)) : kFloorDb;
  const double peak_db = level_db(window_peak_);
  MicReading reading = reading_.value_or(MicReading{});
  reading.time = end;
  reading.rms_db = rms_db;
  reading.peak_db = peak_db;
  reading.windows += 1;

  if (hold_time_) {
    double held = reading.held_db;
    // Past the hold, 0.1 s windows take 2 dB each off the level the last one left: a peak of -6
    // stands at -8 after 1.6 s and at -10 after 1.7 s. The cap keeps a jump in the times from
    // dropping it further at once.
    const double age = (end - *hold_time_).seconds() - kHoldSeconds;
    if (age > 0) held -= 20 * std::min(age, 0.1);
    if (peak_db >= held) {
      hold_time_ = end;
      reading.held_db = peak_db;
    } else {
      reading.held_db = std::max(held, kFloorDb);
    }
  } else {
    hold_time_ = end;
    reading.held_db = peak_db;
  }

  if (rms_db < kQuietDb) {
    if (!quiet_since_) quiet_since_ = window_start_;
  } else {
    quiet_since_.reset();
  }
  if (window_peak_ == 0) {
    if (!zero_since_) zero_since_ = window_start_;
  } else {
    zero_since_.reset();
  }

  // Exact zeros also measure below -70 dBFS, so this test has to come before the one for quiet.
  if (zero_since_ && (end - *zero_since_).seconds() >= kStretchSeconds) {
    reading.signal = mic_signal::Silent{zero_since_->seconds()};
  } else if (rms_db < kQuietDb && quiet_since_ && (end - *quiet_since_).seconds() >= kStretchSeconds) {
    reading.signal = mic_signal::Quiet{quiet_since_->seconds()};
  } else {
    reading.signal = mic_signal::Sound{};
  }
  reading_ = reading;

  sum_of_squares_ = 0;
  window_frames_ = 0;
  window_peak_ = 0;
  window_open_ = false;
}

std::optional<MicReading> MicMeter::reading() const {
  const std::lock_guard lock(mutex_);
  return reading_;
}

std::string no_signal_sentence(std::string_view name, const MicSignal& signal) {
  if (std::holds_alternative<mic_signal::Quiet>(signal))
    return fmt::format("No sound from {}: check the mic is plugged in and turned up.", name);
  return fmt::format(
      "No sound at all from {}: check it's plugged in and not muted, and that {} may use the microphone.", name,
      "Nimbrello");
}

}  // namespace corvelin::record::sound
