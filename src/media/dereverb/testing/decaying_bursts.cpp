#include "media/dereverb/testing/decaying_bursts.h"

#include <cmath>
#include <cstdint>
#include <numbers>

namespace corvelin::testing_support {

std::vector<float> decaying_bursts(const DecayingBursts& b) {
  constexpr double rate = 48'000;
  // Each tone sits on a bin centre inside one of the measure's bands.
  constexpr double tones[] = {550, 1050, 2100, 4250};
  const double period = b.steady_s + b.gap_s;
  const auto frames = static_cast<std::size_t>((b.lead_s + static_cast<double>(b.bursts) * period) * rate);
  std::vector<float> samples(frames);
  std::uint32_t noise = 12345;
  for (std::size_t f = 0; f < frames; ++f) {
    const double t = static_cast<double>(f) / rate;
    noise = noise * 1664525u + 1013904223u;
    double v = b.hiss * (static_cast<double>(noise) / 4294967296.0 * 2 - 1);
    const double in_burst = t - b.lead_s - std::floor((t - b.lead_s) / period) * period;
    if (t >= b.lead_s) {
      // Amplitude falls by 60 dB (a factor of 1000) over the decay time after the cut-off.
      const double gain =
          in_burst < b.steady_s ? 1.0 : std::pow(10.0, -3 * (in_burst - b.steady_s) / (b.decay_ms / 1000));
      for (const double hz : tones) v += gain * b.amplitude * std::sin(2 * std::numbers::pi * hz * t);
    }
    samples[f] = static_cast<float>(v);
  }
  return samples;
}

}  // namespace corvelin::testing_support
