#pragma once
// The units the sound processors share: one-pole smoothing coefficients from time constants, look-ahead
// lengths in frames, and decibels from powers and back.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "core/numeric/saturating.h"

namespace corvelin::render {

// The step form of a one-pole smoother with time constant `seconds`: k = 1 − e^(−1 / (rate × T)), used as
// state += k × (target − state).
inline double step_coefficient(double sample_rate, double seconds) {
  return 1.0 - std::exp(-1.0 / (sample_rate * seconds));
}

// The hold form of the same smoother: c = e^(−1 / (rate × T)), used as state = target + c × (state − target).
inline double hold_coefficient(double sample_rate, double seconds) { return std::exp(-1.0 / (sample_rate * seconds)); }

// A look-ahead in whole frames: round(rate × seconds), at least 1 (a negative or not-a-number time counts
// as 0).
inline std::size_t lookahead_frames(double sample_rate, double seconds) {
  return std::max<std::size_t>(round_half_away<std::uint32_t>(sample_rate * seconds), 1);
}

// Decibels go through the natural logarithm and exponential, which cost half and a third of log10 and pow
// and agree with them to within a few units in the last place of a double: far below what a 32-bit float
// result can show.
inline constexpr double db_per_neper_of_power = 4.342944819032518;        // 10 / ln 10
inline constexpr double neper_per_db_of_amplitude = 0.11512925464970229;  // ln 10 / 20

// The level of a power in dB relative to full scale, 10 log10(power + 1e-20), the offset keeping silence
// finite.
inline double power_db(double power) { return db_per_neper_of_power * std::log(power + 1e-20); }

// The same with the power floored at 1e-20 instead of offset: 10 log10(max(power, 1e-20)).
inline double floored_power_db(double power) { return db_per_neper_of_power * std::log(std::max(power, 1e-20)); }

// The linear amplitude factor of a gain in dB, 10^(db / 20).
inline double db_gain(double db) { return std::exp(db * neper_per_db_of_amplitude); }

}  // namespace corvelin::render
