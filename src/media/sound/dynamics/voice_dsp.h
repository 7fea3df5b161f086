#pragma once
// The voice processors of the voice chain: EQ sections and their presets, a split-band de-esser and a slow
// levelling gain rider with look-ahead. Like the dynamics processors they work in place on interleaved 32-bit
// float frames in double precision, keep their state between calls and apply one gain per frame to every
// channel. Only the leveller delays the sound.

#include <array>
#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "media/sound/dsp/biquad_design.h"

namespace corvelin::render::voice_dsp {

// A second-order section in transposed direct form II, with two doubles of state per channel.
class Biquad {
 public:
  // b = (b0, b1, b2) and a = (a0, a1, a2); the coefficients are stored divided by a0 and the state is zero.
  static Biquad from(const std::array<double, 3>& b, const std::array<double, 3>& a, std::size_t channels);
  static Biquad from(const BiquadDesign& design, std::size_t channels) { return from(design.b, design.a, channels); }

  // Filters `frames` interleaved frames in place; samples holds at least frames × channels values (fewer stops
  // the program).
  void process(std::span<float> samples, std::size_t frames);

  // One sample of one channel, kept in double precision (for sections inside a processor).
  double run(double x, std::size_t channel) { return step(k_, x, state_[2 * channel], state_[2 * channel + 1]); }

  // The section's arithmetic for one sample x, given the state z1, z2 of its channel.
  static double step(const BiquadCoefficients& k, double x, double& z1, double& z2) {
    const double y = k.b0 * x + z1;
    z1 = z2 + k.b1 * x - k.a1 * y;
    z2 = k.b2 * x - k.a2 * y;
    return y;
  }

  std::size_t channels() const { return state_.size() / 2; }
  const BiquadCoefficients& coefficients() const { return k_; }

 private:
  Biquad(const BiquadCoefficients& k, std::size_t channels) : k_(k), state_(2 * channels, 0.0) {}

  BiquadCoefficients k_;
  std::vector<double> state_;  // z1, z2 of each channel
};

enum class BandKind { highPass, lowShelf, peaking, highShelf };

// One band of an EQ preset. Shelves and peaking bands use gain_db, only peaking bands use q, the high-pass
// uses neither.
struct Band {
  BandKind kind;
  double frequency_hz;
  double q = 0;
  double gain_db = 0;
};

struct EqPreset {
  std::string_view name;
  std::span<const Band> bands;

  // The bands of the preset called `name` ("warm", "clear", "broadcast" or "thinMicFix", exactly) as sections
  // for the channel count and rate, in band order. The amount, clamped to 0..1, scales every band's gain in dB
  // (the high-pass keeps its shape). An amount of 0 or another name gives no sections.
  static std::vector<Biquad> filters(std::string_view name, std::size_t channels, double amount, double sample_rate);
};

// Turns down the band above the crossover frequency while the sibilance there stands out from the full band.
class DeEsser {
 public:
  // The reduction reaches 12 dB × amount (clamped to 0..1) once the sibilance is 6 dB above the threshold.
  // No channels stops the program.
  static DeEsser create(std::size_t channels, double sample_rate, double frequency_hz, double threshold_db,
                        double amount);

  // Processes the whole frames of the samples in place; a trailing partial frame is left untouched.
  void process(std::span<float> samples);

 private:
  // The state of one channel's crossover: z1, z2 of the two low-pass and the two high-pass sections.
  using CrossoverState = std::array<double, 8>;

  DeEsser(std::size_t channels, double sample_rate, double frequency_hz, double threshold_db, double amount);

  // Processes whole frames of N channels (0: of channels_ channels).
  template <std::size_t N>
  void run_frames(float* samples, std::size_t frames);
  // The factor for the high band of a frame from the mean of its high band and of its input.
  double high_band_gain(double high_mean, double input_mean);

  std::size_t channels_;
  // Linkwitz-Riley crossover: each band is two identical Butterworth sections.
  BiquadCoefficients low_, high_;
  std::vector<CrossoverState> crossover_;
  std::vector<double> low_band_, high_band_;  // the current frame's bands, per channel
  Biquad sidechain_;                          // 9 kHz low-pass on the mean high band
  double sibilance_envelope_ = 0, full_envelope_ = 0;
  double envelope_attack_, envelope_release_;
  double reduction_db_ = 0;
  double reduction_attack_, reduction_release_;
  double max_reduction_db_;
  double threshold_db_;
};

// Rides the gain slowly towards a target level, within a range, ignoring pauses, and applies it to the sound
// a look-ahead later so the gain is already in place when a louder or quieter passage arrives.
class Leveler {
 public:
  // gate_db is how far below the target the level must fall for the gain to hold. A range that is negative or
  // not a number counts as 0 and an amount that is not a number as 0; the amount is clamped to 0..1. No
  // channels stops the program.
  static Leveler with_lookahead(std::size_t channels, double sample_rate, double target_db, double range_db,
                                double gate_db, double amount, double lookahead_seconds);

  // Processes the whole frames of the samples in place; a trailing partial frame is left untouched. Each
  // output frame is the input of delay() frames earlier, so a stream starts with that much silence.
  void process(std::span<float> samples);

  // The look-ahead in frames: round(rate × look-ahead), at least 1.
  std::size_t delay() const { return delay_line_.size() / channels_; }

 private:
  Leveler(std::size_t channels, double sample_rate, double target_db, double range_db, double gate_db, double amount,
          double lookahead_seconds);

  std::size_t channels_;
  Biquad detector_section_;  // 100 Hz high-pass on the channels' mean
  std::vector<float> delay_line_;
  std::size_t position_ = 0;  // the frame leaving next
  double power_ = 0, power_coefficient_;
  double gain_db_ = 0, gain_coefficient_;
  double target_db_, range_db_, gate_db_, amount_;
};

}  // namespace corvelin::render::voice_dsp
