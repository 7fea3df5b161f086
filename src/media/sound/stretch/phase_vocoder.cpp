/*
 * Turns windowed stretches of sound into spectra and picks out their peaks, for the vocoders built
 * on top. A caller passes its own transform and scratch buffer to windowed_transform, then reads
 * the packed result through the header's per-bin helpers or has spectrum_of unpack it all. The
 * window table is the only state kept between calls.
 */
#include "media/sound/stretch/phase_vocoder.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace corvelin::av::audio::vocoder {

const std::vector<float>& hann_window() {
  static const std::vector<float> window = [] {
    std::vector<float> w(window_frames);
    for (std::size_t n = 0; n < window_frames; ++n) {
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
    // A fixed, uneven pattern between −0.5 and 0.5. No sample is 0, as 101 is odd, so the division
    // below is sound: sample 5 is 3/101 − 0.5 ≈ −0.47.
    frame[k] = static_cast<float>(static_cast<double>((7919 * k) % 101) / 101.0 - 0.5);
  }
  const dsp::SplitComplex forward = fft.forward(frame);
  const std::vector<float> back = fft.inverse(forward.re, forward.im);
  return static_cast<double>(back[5]) / static_cast<double>(frame[5]);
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
  // Clearing first is what makes frames outside the view count as silence, as the loop writes only
  // the held ones.
  scratch.assign(window_frames, 0.0f);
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

Spectrum spectrum_of(const dsp::SplitComplex& s) {
  // The packed form keeps the Nyquist value in im[0], so 4096 stored pairs unpack to 4097 bins.
  const std::size_t bins = s.re.size() + 1;
  Spectrum out{std::vector<double>(bins), std::vector<double>(bins)};
  for (std::size_t k = 0; k < bins; ++k) {
    out.magnitudes[k] = bin_magnitude(s, k);
    out.phases[k] = bin_phase(s, k);
  }
  return out;
}

void find_peaks(std::span<const double> m, bool positive, std::vector<std::size_t>& peaks) {
  const std::size_t bins = m.size();
  // Room for every bin, because each test writes its bin at peaks[count] and only a peak moves
  // count on. The final resize cuts off the rest.
  peaks.resize(bins);
  std::size_t count = 0;
  auto test = [&](std::size_t k) {
    const double v = m[k];
    bool peak = !positive || v > 0;
    // Strict below, but not above: on a plateau such as 0, 1, 3, 3, 1, 0 only the first 3 counts.
    if (k >= 2) peak = peak && v > m[k - 1] && v > m[k - 2];
    if (k + 2 < bins) peak = peak && v >= m[k + 1] && v >= m[k + 2];
    peaks[count] = k;
    count += peak ? 1 : 0;
  };
  const std::size_t inner_end = bins >= 2 ? bins - 2 : 0;
  for (std::size_t k = 0; k < std::min<std::size_t>(2, bins); ++k) test(k);
  // Inside, both neighbours exist on both sides: no branch but the comparisons, which the compiler can fold
  // into flags.
  for (std::size_t k = 2; k < inner_end; ++k) {
    const double v = m[k];
    unsigned peak = !positive || v > 0;
    peak &= v > m[k - 1];
    peak &= v > m[k - 2];
    peak &= v >= m[k + 1];
    peak &= v >= m[k + 2];
    peaks[count] = k;
    count += peak;
  }
  // Starting no lower than 2 keeps spectra of fewer than four bins from having a bin tested twice.
  for (std::size_t k = std::max<std::size_t>(inner_end, 2); k < bins; ++k) test(k);
  peaks.resize(count);
}

}  // namespace corvelin::av::audio::vocoder
