#include "media/sound/dynamics/audio_dynamics.h"

#include <algorithm>
#include <cmath>

#include "core/program_stop.h"
#include "media/sound/dsp/dynamics_units.h"

namespace corvelin::render::audio_dynamics {
namespace {

// The largest squared sample of a frame.
double peak_power(const float* frame, std::size_t channels) {
  double p = 0;
  for (std::size_t c = 0; c < channels; ++c) {
    const double x = frame[c];
    p = std::max(p, x * x);
  }
  return p;
}

void apply_gain(float* frame, std::size_t channels, double gain) {
  for (std::size_t c = 0; c < channels; ++c) frame[c] = static_cast<float>(frame[c] * gain);
}

// The compressor's gain computer: the change in dB for a detector level `over` dB above the threshold, with a
// knee of width W centred on the threshold joining no change to the straight ratio line.
double compressor_target(double over, double ratio, double knee) {
  if (2.0 * over < -knee) return 0.0;
  const double slope = 1.0 / ratio - 1.0;
  if (knee > 0 && 2.0 * std::fabs(over) <= knee)
    return slope * (over + knee / 2.0) * (over + knee / 2.0) / (2.0 * knee);
  return slope * over;
}

// Direct form I over `frames` frames of N channels `stride` samples apart, the outputs kept unrounded in the
// history; the channels' recursions run side by side.
template <std::size_t N>
void run_direct_form_one(const BiquadCoefficients& k, std::array<double, 4>* history, float* s, std::size_t frames,
                         std::size_t stride = N) {
  double x1[N], x2[N], y1[N], y2[N];
  for (std::size_t c = 0; c < N; ++c)
    x1[c] = history[c][0], x2[c] = history[c][1], y1[c] = history[c][2], y2[c] = history[c][3];
  for (std::size_t f = 0; f < frames; ++f, s += stride) {
    for (std::size_t c = 0; c < N; ++c) {
      const double x = s[c];
      const double y = k.b0 * x + k.b1 * x1[c] + k.b2 * x2[c] - k.a1 * y1[c] - k.a2 * y2[c];
      x2[c] = x1[c], x1[c] = x, y2[c] = y1[c], y1[c] = y;
      s[c] = static_cast<float>(y);
    }
  }
  for (std::size_t c = 0; c < N; ++c) history[c] = {x1[c], x2[c], y1[c], y2[c]};
}

}  // namespace

void Compressor::process(std::span<float> samples, std::size_t frames) {
  if (channels != 0 && frames > samples.size() / channels)
    stop_program("Compressor was given fewer samples than its frames need");
  float* s = samples.data();
  for (std::size_t f = 0; f < frames; ++f, s += channels) {
    detector += detector_coefficient * (peak_power(s, channels) - detector);
    const double target = compressor_target(power_db(detector) - threshold_db, ratio, knee_db);
    const double k = target < gain_change_db ? attack_coefficient : release_coefficient;
    gain_change_db += k * (target - gain_change_db);
    apply_gain(s, channels, db_gain(makeup_db + gain_change_db));
  }
}

void Expander::process(std::span<float> samples, std::size_t frames) {
  if (!(range_db > 0)) return;
  if (channels != 0 && frames > samples.size() / channels)
    stop_program("Expander was given fewer samples than its frames need");
  float* s = samples.data();
  for (std::size_t f = 0; f < frames; ++f, s += channels) {
    detector += detector_coefficient * (peak_power(s, channels) - detector);
    // Three decibels less output for every decibel under the threshold, down to the range.
    const double under = threshold_db - power_db(detector);
    const double target = under > 0 ? -std::min(2.0 * under, range_db) : 0.0;
    const double k = target < gain_db ? closing_coefficient : opening_coefficient;
    gain_db += k * (target - gain_db);
    apply_gain(s, channels, db_gain(gain_db));
  }
}

HighPass HighPass::create(std::size_t channels, double sample_rate, double cutoff_hz) {
  return HighPass(channels, high_pass_design(sample_rate, limited_cutoff(sample_rate, cutoff_hz)).normalized());
}

void HighPass::process(std::span<float> samples, std::size_t frames) {
  const std::size_t channels = history_.size();
  if (channels != 0 && frames > samples.size() / channels)
    stop_program("HighPass was given fewer samples than its frames need");
  switch (channels) {
    case 1: run_direct_form_one<1>(k_, history_.data(), samples.data(), frames); break;
    case 2: run_direct_form_one<2>(k_, history_.data(), samples.data(), frames); break;
    default:
      for (std::size_t c = 0; c < channels; ++c)
        run_direct_form_one<1>(k_, &history_[c], samples.data() + c, frames, channels);
  }
}

}  // namespace corvelin::render::audio_dynamics
