/*
 * Turns a sample rate, a frequency and, for the shelves and the bell, a gain into the b and a
 * terms of a second-order filter. The pass and shelf designs take their cosine and bandwidth term
 * from one shared helper; the bell computes its own because its q is a parameter. Designs come
 * back with a0 still in place, and BiquadCoefficients::from divides it out.
 */
#include "media/sound/dsp/biquad_design.h"

#include <cmath>
#include <numbers>

namespace corvelin::render {
namespace {

// The angular frequency and the Butterworth bandwidth term of a design.
struct Angle {
  double cos_w;
  double alpha;
};

// The general term is sin(w) / (2Q), which is sin(w) / √2 at Q = 1/√2. For 12000 Hz at a rate of
// 48000, w is π/2, so cos_w is 0 and alpha about 0.707.
Angle butterworth_angle(double sample_rate, double frequency_hz) {
  const double w = 2.0 * std::numbers::pi * frequency_hz / sample_rate;
  return {std::cos(w), std::sin(w) / std::numbers::sqrt2};
}

}  // namespace

// a[0] must not be zero. It is not kept, because the division makes it 1.
BiquadCoefficients BiquadCoefficients::from(const std::array<double, 3>& b, const std::array<double, 3>& a) {
  return {b[0] / a[0], b[1] / a[0], b[2] / a[0], a[1] / a[0], a[2] / a[0]};
}

double limited_cutoff(double sample_rate, double cutoff_hz) {
  const double limit = 0.45 * sample_rate;
  return cutoff_hz > limit ? limit : cutoff_hz;
}

BiquadDesign high_pass_design(double sample_rate, double frequency_hz) {
  const auto [c, alpha] = butterworth_angle(sample_rate, frequency_hz);
  return {{(1.0 + c) / 2.0, -(1.0 + c), (1.0 + c) / 2.0}, {1.0 + alpha, -2.0 * c, 1.0 - alpha}};
}

BiquadDesign low_pass_design(double sample_rate, double frequency_hz) {
  const auto [c, alpha] = butterworth_angle(sample_rate, frequency_hz);
  return {{(1.0 - c) / 2.0, 1.0 - c, (1.0 - c) / 2.0}, {1.0 + alpha, -2.0 * c, 1.0 - alpha}};
}

// With slope 1 the shelves' bandwidth term is the Butterworth one.
BiquadDesign low_shelf_design(double sample_rate, double frequency_hz, double gain_db) {
  // Dividing by 40 makes A the square root of the amplitude gain, since the shelf reaches A² at 0
  // Hz: +12 dB gives A ≈ 1.995 and a gain of about 3.98.
  const double A = std::pow(10.0, gain_db / 40.0);
  const auto [c, alpha] = butterworth_angle(sample_rate, frequency_hz);
  const double s = 2.0 * std::sqrt(A) * alpha;
  return {
      {A * ((A + 1.0) - (A - 1.0) * c + s), 2.0 * A * ((A - 1.0) - (A + 1.0) * c), A * ((A + 1.0) - (A - 1.0) * c - s)},
      {(A + 1.0) + (A - 1.0) * c + s, -2.0 * ((A - 1.0) + (A + 1.0) * c), (A + 1.0) + (A - 1.0) * c - s}};
}

BiquadDesign high_shelf_design(double sample_rate, double frequency_hz, double gain_db) {
  const double A = std::pow(10.0, gain_db / 40.0);
  const auto [c, alpha] = butterworth_angle(sample_rate, frequency_hz);
  const double s = 2.0 * std::sqrt(A) * alpha;
  return {{A * ((A + 1.0) + (A - 1.0) * c + s), -2.0 * A * ((A - 1.0) + (A + 1.0) * c),
           A * ((A + 1.0) + (A - 1.0) * c - s)},
          {(A + 1.0) - (A - 1.0) * c + s, 2.0 * ((A - 1.0) - (A + 1.0) * c), (A + 1.0) - (A - 1.0) * c - s}};
}

BiquadDesign peaking_design(double sample_rate, double frequency_hz, double q, double gain_db) {
  const double A = std::pow(10.0, gain_db / 40.0);
  const double w = 2.0 * std::numbers::pi * frequency_hz / sample_rate;
  const double c = std::cos(w), alpha = std::sin(w) / (2.0 * q);
  // At the centre frequency the gain is (alpha × A) / (alpha / A) = A². At 0 dB b equals a, so the
  // signal passes unchanged.
  return {{1.0 + alpha * A, -2.0 * c, 1.0 - alpha * A}, {1.0 + alpha / A, -2.0 * c, 1.0 - alpha / A}};
}

}  // namespace corvelin::render
