#pragma once
// The dynamics processors of the effect chains: a soft-knee downward compressor, a downward expander that
// turns pauses down, and a second-order high-pass. They work in place on interleaved 32-bit float frames,
// compute in double precision, keep their state between calls (so any split of a stream gives the same
// output), and apply one gain per frame to all of its channels.

#include <array>
#include <cstddef>
#include <span>
#include <vector>

#include "media/sound/dsp/biquad_design.h"

namespace corvelin::render::audio_dynamics {

// Filled in directly by its owner. Coefficients are of the step form (see dynamics_units.h).
struct Compressor {
  double detector_coefficient = 0;  // owners use 10 ms
  double detector = 0;              // smoothed peak power
  std::size_t channels = 0;
  double threshold_db = 0;
  double ratio = 1;    // at least 1
  double knee_db = 0;  // width, at least 0
  double makeup_db = 0;
  double attack_coefficient = 0;
  double release_coefficient = 0;
  double gain_change_db = 0;  // smoothed

  // Processes `frames` frames in place; samples holds at least frames × channels values (fewer stops the
  // program).
  void process(std::span<float> samples, std::size_t frames);
};

// Filled in directly by its owner, always with the step-form coefficients of 10 ms (detector), 150 ms
// (closing) and 2 ms (opening).
struct Expander {
  double detector_coefficient = 0;
  double detector = 0;  // smoothed peak power
  std::size_t channels = 0;
  double threshold_db = 0;
  double range_db = 0;             // the deepest attenuation; not above 0 switches the expander off
  double closing_coefficient = 0;  // while the attenuation deepens
  double opening_coefficient = 0;  // while it lifts
  double gain_db = 0;              // 0 or negative

  // As Compressor::process; leaves the samples untouched when the range is not above 0.
  void process(std::span<float> samples, std::size_t frames);
};

// Second-order Butterworth high-pass in direct form I.
class HighPass {
 public:
  // A cut-off above 0.45 × the rate is lowered to it.
  static HighPass create(std::size_t channels, double sample_rate, double cutoff_hz);

  // As Compressor::process; does nothing with 0 channels.
  void process(std::span<float> samples, std::size_t frames);

  std::size_t channels() const { return history_.size(); }
  const BiquadCoefficients& coefficients() const { return k_; }

 private:
  HighPass(std::size_t channels, const BiquadCoefficients& k) : history_(channels), k_(k) {}

  // Per channel: the last two inputs and the last two (unrounded) outputs.
  std::vector<std::array<double, 4>> history_;
  BiquadCoefficients k_;
};

}  // namespace corvelin::render::audio_dynamics
