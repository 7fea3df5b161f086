#pragma once
// The ideal low-pass both sync filters are cut from.

#include <cmath>
#include <numbers>

namespace corvelin::sound_sync {

// The impulse response at `x` samples of a low-pass cut off at `fc` cycles a sample.
inline double low_pass_sinc(double x, double fc) {
  return x == 0 ? 2 * fc : std::sin(2 * std::numbers::pi * fc * x) / (std::numbers::pi * x);
}

}  // namespace corvelin::sound_sync
