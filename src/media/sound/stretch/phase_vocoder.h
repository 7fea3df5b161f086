#pragma once
// What the time stretcher and the pitch shifter share: the 2048-point periodic Hann window, the measured
// round-trip gain of the transform, the windowed spectrum of one channel at a frame, instantaneous
// frequencies from two spectra 128 frames apart, and spectral peaks.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <span>
#include <vector>

#include "media/sound/dsp/fft.h"

namespace corvelin::av::audio::vocoder {

inline constexpr std::size_t window_frames = 2048;
inline constexpr std::int64_t synthesis_hop = 512;
inline constexpr std::int64_t analysis_gap = 128;

// Magnitudes and phases, one per bin (DC to Nyquist).
struct Spectrum {
  std::vector<double> magnitudes;
  std::vector<double> phases;
};

// w[n] = 0.5 − 0.5 cos(2πn / 2048).
const std::vector<float>& hann_window();

// What forward then inverse multiplies a signal by, measured on a fixed test frame.
double round_trip_gain(dsp::Fft& fft);

// x wrapped into [−π, π). Inline, as are the small helpers below: the vocoders call them per bin.
inline double wrap_phase(double x) {
  constexpr double pi = std::numbers::pi;
  return x - 2.0 * pi * std::floor((x + pi) / (2.0 * pi));
}

// A stretch of interleaved sound: frames [first, first + count) are held at `data`; frames at or past `end`
// are silent, whatever is held.
struct SoundView {
  const float* data = nullptr;
  std::int64_t first = 0;
  std::int64_t count = 0;
  std::int64_t end = 0;
  std::size_t channels = 1;
};

// The transform of one channel's 2048 frames from `position`, windowed (zero-padded to the transform's size);
// frames the view doesn't hold count as 0.
dsp::SplitComplex windowed_transform(dsp::Fft& fft, std::vector<float>& scratch, const SoundView& sound,
                                     std::int64_t position, std::size_t channel);
// The same into `out`.
void windowed_transform(dsp::Fft& fft, std::vector<float>& scratch, const SoundView& sound, std::int64_t position,
                        std::size_t channel, dsp::SplitComplex& out);

// Bin k of a packed transform: bin 0 is the DC value, bin n/2 the Nyquist value, both real.
inline double bin_re(const dsp::SplitComplex& s, std::size_t k) {
  return k == 0 ? s.re[0] : k == s.re.size() ? s.im[0] : s.re[k];
}
inline double bin_im(const dsp::SplitComplex& s, std::size_t k) { return k == 0 || k == s.re.size() ? 0.0 : s.im[k]; }
inline double bin_magnitude(const dsp::SplitComplex& s, std::size_t k) {
  const double re = bin_re(s, k), im = bin_im(s, k);
  return std::sqrt(re * re + im * im);
}
// π for a negative DC or Nyquist value.
inline double bin_phase(const dsp::SplitComplex& s, std::size_t k) {
  if (k == 0 || k == s.re.size()) return bin_re(s, k) < 0 ? std::numbers::pi : 0.0;
  return std::atan2(static_cast<double>(s.im[k]), static_cast<double>(s.re[k]));
}

Spectrum spectrum_of(const dsp::SplitComplex& s);

// The frequency in radians per frame of bin k of an n-point transform, from its phases 128 frames apart.
inline double instantaneous_frequency(double phase_a, double phase_b, std::size_t k, std::size_t n) {
  const double nominal = 2.0 * std::numbers::pi * static_cast<double>(k) / static_cast<double>(n);
  const double gap = static_cast<double>(analysis_gap);
  return nominal + wrap_phase(phase_b - phase_a - gap * nominal) / gap;
}

// Bins above both lower neighbours and at least both upper ones (each side tested only where both of its
// neighbours exist); with `positive`, also above 0.
void find_peaks(std::span<const double> magnitudes, bool positive, std::vector<std::size_t>& peaks);

}  // namespace corvelin::av::audio::vocoder
