#include "media/sound/dynamics/limiter.h"

#include <algorithm>
#include <cmath>

#include "core/program_stop.h"
#include "media/sound/dsp/dynamics_units.h"
#include "media/sound/dsp/magnitude.h"
#include "media/sound/loudness/loudness_meter.h"

namespace corvelin::render::limiter {

namespace {

using dsp::larger;
using loudness_meter::TruePeak;

constexpr std::size_t piece_frames = 1024;
// Frames after the last loud one that are still estimated: the interpolator's reach.
constexpr unsigned hold_frames = 12;
// The interpolator is centred on the sample six frames before the newest (index 5 of its 12): that sample is
// checked beside the interpolated values, and the output waits those six frames on top of the look-ahead.
constexpr std::size_t centre = 5;
constexpr std::size_t extra_delay = 6;
// Dead entries the sliding minimum skips before it moves the live ones to the front.
constexpr std::size_t compact_after = 1024;

}  // namespace

TruePeakLimiter::TruePeakLimiter(std::size_t channels, double sample_rate, double ceiling_db, double lookahead_seconds,
                                 double release_seconds)
    : channels_(channels),
      sample_rate_(sample_rate),
      ceiling_(std::pow(10.0, (ceiling_db - 0.1) / 20.0)),
      threshold_(ceiling_ * 0.5),
      lookahead_(lookahead_frames(sample_rate, lookahead_seconds)),
      release_(step_coefficient(sample_rate, release_seconds)),
      history_(channels * TruePeak::history, 0.0),
      delay_(channels * (lookahead_ + extra_delay), 0.0f),
      // Live entries span at most lookahead + 2 frames, behind at most compact_after + 1 dead ones.
      minimum_(compact_after + lookahead_ + 4),
      average_(lookahead_ + 1, 1.0),
      average_total_(static_cast<double>(lookahead_ + 1)),
      window_(TruePeak::history + piece_frames),
      channel_peaks_(piece_frames),
      estimate_(piece_frames),
      targets_(piece_frames),
      gains_(piece_frames) {}

TruePeakLimiter TruePeakLimiter::with(std::size_t channels, double sample_rate, double ceiling_db,
                                      double lookahead_seconds, double release_seconds) {
  if (channels == 0) stop_program("TruePeakLimiter needs at least one channel");
  return TruePeakLimiter(channels, sample_rate, ceiling_db, lookahead_seconds, release_seconds);
}

std::span<const double, 48> TruePeakLimiter::coefficients() { return TruePeak::coefficients(); }

void TruePeakLimiter::process_frames(std::span<float> samples, std::size_t frames) {
  if (frames > samples.size() / channels_) stop_program("TruePeakLimiter was given fewer samples than its frames need");
  for (std::size_t done = 0; done < frames;) {
    const std::size_t n = std::min(frames - done, piece_frames);
    process_piece(samples.data() + done * channels_, n);
    done += n;
  }
}

std::vector<float> TruePeakLimiter::flush() {
  const std::size_t frames = lookahead_ + extra_delay;
  std::vector<float> tail(frames * channels_, 0.0f);
  process_frames(tail, frames);
  return tail;
}

void TruePeakLimiter::process_piece(float* samples, std::size_t frames) {
  const bool estimated = estimate_targets(samples, frames);
  if (!estimated && settled()) {
    // Every target is 1.0 and the state already holds that: only the clocks move, and the gain stays.
    minimum_[head_].frame = frame_ + static_cast<std::int64_t>(frames) - 1;
    frame_ += static_cast<std::int64_t>(frames);
    average_index_ = (average_index_ + frames) % average_.size();
    delay_out(samples, frames, nullptr);
    return;
  }
  follow_targets(estimated ? targets_.data() : nullptr, frames);
  delay_out(samples, frames, gains_.data());
}

void TruePeakLimiter::delay_out(float* samples, std::size_t frames, const double* gains) {
  // One run of slots up to the delay line's wrap at a time.
  const std::size_t slots = lookahead_ + extra_delay;
  for (std::size_t f = 0; f < frames;) {
    const std::size_t run = std::min(frames - f, slots - delay_pos_);
    float* slot = delay_.data() + delay_pos_ * channels_;
    float* io = samples + f * channels_;
    if (!gains) {
      const double g = gain_;
      for (std::size_t i = 0; i < run * channels_; ++i) {
        const float old = slot[i];
        slot[i] = io[i];
        io[i] = static_cast<float>(g * static_cast<double>(old));
      }
    } else {
      for (std::size_t j = 0; j < run; ++j) {
        const double g = gains[f + j];
        for (std::size_t c = 0; c < channels_; ++c) {
          const float old = slot[j * channels_ + c];
          slot[j * channels_ + c] = io[j * channels_ + c];
          io[j * channels_ + c] = static_cast<float>(g * static_cast<double>(old));
        }
      }
    }
    delay_pos_ += run;
    if (delay_pos_ == slots) delay_pos_ = 0;
    f += run;
  }
}

bool TruePeakLimiter::estimate_targets(const float* samples, std::size_t frames) {
  if (hold_ == 0 && !(static_cast<double>(dsp::max_magnitude({samples, frames * channels_})) > threshold_)) {
    remember(samples, frames);
    return false;
  }

  // Which frames get an estimate: each with a sample above the threshold, and the 12 after it.
  std::size_t first = frames, last = 0;
  unsigned hold = hold_;
  for (std::size_t f = 0; f < frames; ++f) {
    float largest = 0.0f;
    for (std::size_t c = 0; c < channels_; ++c) largest = std::max(largest, std::fabs(samples[f * channels_ + c]));
    const bool loud = static_cast<double>(largest) > threshold_;
    const bool estimate = loud || hold > 0;
    hold = loud ? hold_frames : hold - (hold > 0);
    estimate_[f] = estimate;
    first = std::min(first, estimate ? f : frames);
    last = estimate ? f : last;
  }
  hold_ = hold;

  // targets_ first gathers the frames' peaks, 0 where there is no estimate.
  const std::size_t history = TruePeak::history;
  std::fill_n(targets_.begin(), frames, 0.0);
  for (std::size_t c = 0; c < channels_; ++c) {
    double* h = history_.data() + c * history;
    double* x = window_.data();
    std::copy_n(h, history, x);
    for (std::size_t f = 0; f < frames; ++f) x[history + f] = static_cast<double>(samples[f * channels_ + c]);
    TruePeak::interpolated_peaks(x + first, last - first + 1, channel_peaks_.data() + first);
    for (std::size_t f = first; f <= last; ++f) {
      const double channel_peak = larger(channel_peaks_[f], std::fabs(x[f + centre]));
      targets_[f] = larger(targets_[f], estimate_[f] ? channel_peak : 0.0);
    }
    std::copy_n(x + frames, history, h);
  }
  for (std::size_t f = 0; f < frames; ++f) targets_[f] = targets_[f] > ceiling_ ? ceiling_ / targets_[f] : 1.0;
  return true;
}

void TruePeakLimiter::remember(const float* samples, std::size_t frames) {
  const std::size_t history = TruePeak::history;
  const std::size_t kept = frames < history ? history - frames : 0;
  for (std::size_t c = 0; c < channels_; ++c) {
    double* h = history_.data() + c * history;
    std::copy(h + history - kept, h + history, h);
    for (std::size_t j = kept; j < history; ++j)
      h[j] = static_cast<double>(samples[(frames - (history - j)) * channels_ + c]);
  }
}

void TruePeakLimiter::follow_targets(const double* targets, std::size_t frames) {
  // The state lives in locals for the piece, so the compiler keeps the gain's recursion in registers.
  QueueEntry* queue = minimum_.data();
  std::size_t head = head_, tail = tail_;
  std::int64_t frame = frame_;
  const std::int64_t reach = static_cast<std::int64_t>(lookahead_) + 2;
  double* average = average_.data();
  std::size_t index = average_index_, below_one = average_below_one_;
  double total = average_total_, gain = gain_;
  for (std::size_t f = 0; f < frames; ++f) {
    // The sliding minimum over the last lookahead + 2 targets.
    const double target = targets ? targets[f] : 1.0;
    while (tail > head && queue[tail - 1].gain >= target) --tail;
    queue[tail++] = {frame, target};
    while (queue[head].frame <= frame - reach) ++head;
    if (head > compact_after) {
      std::copy(queue + head, queue + tail, queue);
      tail -= head;
      head = 0;
    }
    const double minimum = queue[head].gain;
    ++frame;

    // Its moving average over lookahead + 1 frames, which the gain follows.
    const double leaving = average[index];
    if (leaving != 1.0) --below_one;
    if (minimum != 1.0) ++below_one;
    total += minimum - leaving;
    average[index] = minimum;
    if (++index == average_.size()) index = 0;
    gain = following_gain(gain, total);
    gains_[f] = gain;
  }
  head_ = head;
  tail_ = tail;
  frame_ = frame;
  average_index_ = index;
  average_below_one_ = below_one;
  average_total_ = total;
  gain_ = gain;
}

double TruePeakLimiter::following_gain(double gain, double total) const {
  const double smoothed = std::min(total / static_cast<double>(average_.size()), 1.0);
  // Down at once (the moving average already shaped the attack), up at the release rate.
  return smoothed < gain ? smoothed : gain + release_ * (smoothed - gain);
}

bool TruePeakLimiter::settled() const {
  if (tail_ - head_ != 1 || minimum_[head_].gain != 1.0 || average_below_one_ != 0) return false;
  return following_gain(gain_, average_total_) == gain_;
}

}  // namespace corvelin::render::limiter
