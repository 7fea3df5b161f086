/*
 * Spectral analysis for a phase vocoder: a stretch of sound is windowed and transformed, the bins
 * become magnitudes and phases, and from those come the peaks and the true frequency within a bin.
 * The functions keep no state apart from the shared window, which is built on first use; the
 * transform object and scratch buffer belong to the caller.
 */
#include "media/av/audio/phase_vocoder.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace corvelin::av::audio::vocoder {

const std::vector<float>& hann_window() {
  static const std::vector<float> window = [] {
    std::vector<float> w(window_frames);
    for (std::size_t n = 0; n < window_frames; ++n) {
      // Dividing by the window length, not by one less, makes the window periodic: it starts at 0
      // and reaches 1 at the middle, with no closing 0.
      w[n] = static_cast<float>(
          0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(n) / static_cast<double>(window_frames)));
    }
    return w;
  }();
  return window;
}

double round_trip_gain(dsp::Fft& fft) {
  std::vector<float> frame(fft.size());
  for (std::size_t k = 0; k < frame.size(); ++k) {
    // The pattern never yields zero, since no whole number over 101 equals 0.5, so the division by
    // frame[5] is sound. The transform needs more than 5 samples.
    frame[k] = static_cast<float>(static_cast<double>((7919 * k) % 101) / 101.0 - 0.5);
  }
  const dsp::SplitComplex forward = fft.forward(frame);
  const std::vector<float> back = fft.inverse(forward.re, forward.im);
  return static_cast<double>(back[5]) / static_cast<double>(frame[5]);
}

double wrap_phase(double x) {
  constexpr double pi = std::numbers::pi;
  // The result lies in [-pi, pi): 1.5 pi becomes -0.5 pi, and pi itself becomes -pi.
  return x - 2.0 * pi * std::floor((x + pi) / (2.0 * pi));
}

dsp::SplitComplex windowed_transform(dsp::Fft& fft, std::vector<float>& scratch, const SoundView& sound,
                                     std::int64_t position, std::size_t channel) {
  dsp::SplitComplex out;
  windowed_transform(fft, scratch, sound, position, channel, out);
  return out;
}

void windowed_transform(dsp::Fft& fft, std::vector<float>& scratch, const SoundView& sound, std::int64_t position,
                        std::size_t channel, dsp::SplitComplex& out) {
  const std::vector<float>& window = hann_window();
  scratch.assign(window_frames, 0.0f);
  // Frames outside the held range, before 0 or past the sound's end stay zero from the assign
  // above, so a window may overhang either side.
  const std::int64_t held_end = std::min(sound.first + sound.count, sound.end);
  const std::int64_t from = std::max<std::int64_t>({position, sound.first, 0});
  const std::int64_t to = std::min(position + static_cast<std::int64_t>(window_frames), held_end);
  for (std::int64_t f = from; f < to; ++f) {
    const auto n = static_cast<std::size_t>(f - position);
    const auto at = static_cast<std::size_t>(f - sound.first) * sound.channels + channel;
    scratch[n] = sound.data[at] * window[n];
  }
  fft.forward(scratch, out);
}

double bin_magnitude(const dsp::SplitComplex& s, std::size_t k) {
  const double re = bin_re(s, k), im = bin_im(s, k);
  return std::sqrt(re * re + im * im);
}

double bin_phase(const dsp::SplitComplex& s, std::size_t k) {
  // The first and last bins are real, so their phase is 0 or pi by sign; the last index would also
  // lie past the end of re and im.
  if (k == 0 || k == s.re.size()) return bin_re(s, k) < 0 ? std::numbers::pi : 0.0;
  return std::atan2(static_cast<double>(s.im[k]), static_cast<double>(s.re[k]));
}

Spectrum spectrum_of(const dsp::SplitComplex& s) {
  const std::size_t bins = s.re.size() + 1;
  Spectrum out{std::vector<double>(bins), std::vector<double>(bins)};
  for (std::size_t k = 0; k < bins; ++k) {
    out.magnitudes[k] = bin_magnitude(s, k);
    out.phases[k] = bin_phase(s, k);
  }
  return out;
}

double instantaneous_frequency(double phase_a, double phase_b, std::size_t k, std::size_t n) {
  const double nominal = 2.0 * std::numbers::pi * static_cast<double>(k) / static_cast<double>(n);
  const double gap = static_cast<double>(analysis_gap);
  // The phase advance expected of bin k over the gap is removed, and the wrapped remainder, spread
  // over the gap, corrects the nominal radians per frame. It holds while the true deviation stays
  // under pi / gap.
  return nominal + wrap_phase(phase_b - phase_a - gap * nominal) / gap;
}

void find_peaks(std::span<const double> m, bool positive, std::vector<std::size_t>& peaks) {
  peaks.clear();
  const std::size_t bins = m.size();
  for (std::size_t k = 0; k < bins; ++k) {
    const double v = m[k];
    // Strict to the left but not to the right, so a plateau counts once, at its first bin: 0, 3,
    // 3, 0, 0 gives bin 1. Bins 0 and 1 skip the left test, and the last two skip the right one.
    if (k >= 2 && !(v > m[k - 1] && v > m[k - 2])) continue;
    if (k + 2 < bins && !(v >= m[k + 1] && v >= m[k + 2])) continue;
    if (positive && !(v > 0)) continue;
    peaks.push_back(k);
  }
}

}  // namespace corvelin::av::audio::vocoder
