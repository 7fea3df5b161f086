#pragma once
// The speech model's front end, as its training computed it: 16 kHz samples become log-mel frames every 10 ms.
// Pre-emphasis 0.97; centred frames (half a transform of zeros before the first sample and after the last); a
// 400-sample symmetric Hann window inside a 512-point transform; the power spectrum through Slaney-scale,
// Slaney-normalised triangular bands from 0 to 8 kHz; the natural log with a 2^-24 guard; then every band brought
// to mean 0 and standard deviation 1 over the frames given (the deviation from n - 1, with 1e-5 added). No dither.
//
// The features are band-major, bands × frames, the layout of the encoder's [1, bands, frames] input.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "media/sound/dsp/fft.h"

namespace corvelin {

class LogMel {
 public:
  static constexpr double kSampleRate = 16000;
  static constexpr std::size_t kHop = 160;
  static constexpr std::size_t kWindow = 400;
  static constexpr std::size_t kTransform = 512;
  static constexpr float kPreEmphasis = 0.97f;

  // Bands from 1 to 257 (the transform's bins).
  explicit LogMel(std::size_t bands);

  std::size_t bands() const { return filters_.size(); }
  // One frame per hop, and one more for the centred last frame.
  static std::size_t frame_count(std::size_t samples) { return samples / kHop + 1; }

  // The log-mel energies of the samples, before normalisation, into `out` (bands × frame_count). Samples that
  // are not finite count as silence.
  void energies(std::span<const float> samples, std::vector<float>& out);
  // The energies with every band brought to mean 0 and deviation 1: the encoder's input.
  void features(std::span<const float> samples, std::vector<float>& out);

 private:
  // One band's weights over the transform's bins: `count` weights from `offset` in the weights, for the bins from
  // `first` on.
  struct Filter {
    std::uint32_t first = 0;
    std::uint32_t count = 0;
    std::uint32_t offset = 0;
  };

  void compute(std::span<const float> samples, std::vector<float>& out, bool normalised);

  std::vector<Filter> filters_;
  std::vector<float> weights_;
  std::vector<float> window_;
  dsp::Fft fft_;
  // Working memory kept between calls.
  std::vector<float> frame_;
  std::vector<float> power_;  // a block of frames' powers, bin by bin
  std::vector<float> finite_;
  std::vector<float> block_;      // a block of frames' band energies, band by band
  dsp::SplitComplex spectra_[4];  // four frames' transforms
};

}  // namespace corvelin
