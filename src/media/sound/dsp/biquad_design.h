#pragma once
// Second-order filter sections as the standard audio EQ cookbook designs them, for a frequency at a sample
// rate: the coefficients before and after dividing by a0.

#include <array>

namespace corvelin::render {

// b0, b1, b2, a1, a2, all divided by a0.
struct BiquadCoefficients {
  double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;

  // b = (b0, b1, b2) and a = (a0, a1, a2) divided by a0.
  static BiquadCoefficients from(const std::array<double, 3>& b, const std::array<double, 3>& a);

  friend bool operator==(const BiquadCoefficients&, const BiquadCoefficients&) = default;
};

// A section as designed, before normalising.
struct BiquadDesign {
  std::array<double, 3> b;
  std::array<double, 3> a;

  BiquadCoefficients normalized() const { return BiquadCoefficients::from(b, a); }
};

// The highest cut-off the sound processors design a high-pass for: a cut-off above 0.45 × the rate is lowered
// to it (it would otherwise sit too near the Nyquist frequency).
double limited_cutoff(double sample_rate, double cutoff_hz);

// Butterworth (Q = 1/√2) high-pass and low-pass at the frequency, as given.
BiquadDesign high_pass_design(double sample_rate, double frequency_hz);
BiquadDesign low_pass_design(double sample_rate, double frequency_hz);
// Shelves of slope 1 raising or lowering everything below (low) or above (high) the frequency by gain_db.
BiquadDesign low_shelf_design(double sample_rate, double frequency_hz, double gain_db);
BiquadDesign high_shelf_design(double sample_rate, double frequency_hz, double gain_db);
// A bell of quality factor q around the frequency.
BiquadDesign peaking_design(double sample_rate, double frequency_hz, double q, double gain_db);

}  // namespace corvelin::render
