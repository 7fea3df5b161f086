#pragma once
// The five numbers that fix the de-reverberation method.

#include <cstddef>

namespace corvelin::dereverb {

struct WpeConfig {
  std::size_t fft_size = 1536;  // STFT frame length in samples, and the FFT size; a whole number of hops
  std::size_t hop = 384;        // STFT hop in samples
  std::size_t taps = 15;        // prediction filter length in frames
  std::size_t delay = 3;        // prediction delay in frames
  std::size_t iterations = 3;   // re-weighting passes

  friend bool operator==(const WpeConfig&, const WpeConfig&) = default;
};

}  // namespace corvelin::dereverb
