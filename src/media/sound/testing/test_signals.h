#pragma once
// Synthetic sound for the tests of the meter, the limiter and the vocoders, and a pitch reading (used by
// *_test.cpp files only).

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <span>
#include <vector>

#include "media/sound/dsp/fft.h"

namespace corvelin::testing_support {

// Linear amplitude of a level in dBFS.
inline double amplitude_of(double dbfs) { return std::pow(10.0, dbfs / 20.0); }

// One stretch of a sine test signal: the same tone on the channels marked in `on` (bit c for channel c).
struct ToneSegment {
  double dbfs;  // peak level
  double seconds;
  double frequency = 1000.0;
  double phase = 0.0;  // radians at the stretch's first sample
  std::uint32_t on = ~std::uint32_t{0};
  double fade_in = 0.0;  // seconds of raised-cosine fade at the start, so the onset does not ring
};

// Interleaved frames of consecutive tone segments at the sample rate.
inline std::vector<float> tones(const std::vector<ToneSegment>& segments, std::size_t channels, double rate = 48000.0) {
  std::vector<float> out;
  for (const ToneSegment& s : segments) {
    const auto frames = static_cast<std::size_t>(std::llround(s.seconds * rate));
    const double a = amplitude_of(s.dbfs), w = 2.0 * std::numbers::pi * s.frequency / rate;
    const double fade_frames = s.fade_in * rate;
    for (std::size_t i = 0; i < frames; ++i) {
      const double t = static_cast<double>(i);
      const double fade = t < fade_frames ? 0.5 - 0.5 * std::cos(std::numbers::pi * t / fade_frames) : 1.0;
      const auto v = static_cast<float>(fade * a * std::sin(s.phase + w * t));
      for (std::size_t c = 0; c < channels; ++c) out.push_back((s.on >> c) & 1 ? v : 0.0f);
    }
  }
  return out;
}

// Programme-like noise: a fixed-seed random walk of levels over band-limited noise, stereo, peaks near
// peak_dbfs.
inline std::vector<float> noise(std::size_t frames, std::size_t channels, double peak_dbfs, std::uint64_t seed = 1) {
  std::vector<float> out(frames * channels);
  std::uint64_t s = seed;
  const auto next = [&s] {
    s = s * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(s >> 11) / 9007199254740992.0 * 2.0 - 1.0;
  };
  const double a = amplitude_of(peak_dbfs);
  std::vector<double> low(channels, 0.0);
  double level = 0.5;
  for (std::size_t f = 0; f < frames; ++f) {
    if (f % 4800 == 0) level = 0.25 + 0.75 * std::fabs(next());
    for (std::size_t c = 0; c < channels; ++c) {
      low[c] = 0.7 * low[c] + 0.3 * next();
      out[f * channels + c] = static_cast<float>(a * level * low[c] / 0.6);
    }
  }
  return out;
}

// The frequency of the loudest bin of the first 8192 frames of mono sound, Hann-windowed (a bin is
// rate / 8192 wide).
inline double peak_frequency(std::span<const float> mono, double rate = 48000.0) {
  constexpr std::size_t n = 8192;
  dsp::Fft fft = dsp::Fft::create(13);
  std::vector<float> frame(n);
  for (std::size_t i = 0; i < n && i < mono.size(); ++i) {
    frame[i] = mono[i] * static_cast<float>(0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(i) / n));
  }
  const dsp::SplitComplex s = fft.forward(frame);
  std::size_t best = 1;
  for (std::size_t k = 1; k < n / 2; ++k) {
    if (std::hypot(s.re[k], s.im[k]) > std::hypot(s.re[best], s.im[best])) best = k;
  }
  return static_cast<double>(best) * rate / static_cast<double>(n);
}

}  // namespace corvelin::testing_support
