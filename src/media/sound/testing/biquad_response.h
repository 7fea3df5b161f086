#pragma once
// The magnitude response of a second-order section, for the tests of the filters (used by *_test.cpp files only).

#include <cmath>
#include <complex>
#include <numbers>

#include "media/sound/dsp/biquad_design.h"

namespace corvelin::testing_support {

// |H(e^jw)| in dB at the frequency.
inline double response_db(const render::BiquadCoefficients& k, double frequency_hz, double sample_rate = 48000.0) {
  const std::complex<double> z1 = std::polar(1.0, -2.0 * std::numbers::pi * frequency_hz / sample_rate);
  const std::complex<double> z2 = z1 * z1;
  return 20.0 * std::log10(std::abs((k.b0 + k.b1 * z1 + k.b2 * z2) / (1.0 + k.a1 * z1 + k.a2 * z2)));
}

}  // namespace corvelin::testing_support
