#pragma once
// De-reverberation of an interleaved recording of any length: the sound is cut into long blocks that overlap,
// each channel of a block goes through the de-reverberator, and the seams are crossfaded. Every whole input
// frame is output exactly once; a ragged remainder of less than a frame at the end is dropped. Used by one
// thread.

#include <cstddef>
#include <span>
#include <vector>

#include "media/dereverb/wpe.h"

namespace corvelin::dereverb {

class WpeStream {
 public:
  static constexpr std::size_t default_block = 1'440'000;  // 30 s at 48 kHz
  static constexpr std::size_t default_overlap = 96'000;   // 2 s at 48 kHz

  // A channel count of 0 is taken as 1. An overlap of more than half a block stops the program: the crossfade
  // of one seam would reach into the next and output frames twice.
  WpeStream(Wpe wpe, std::size_t channels, std::size_t block = default_block, std::size_t overlap = default_overlap);

  // Appends interleaved samples and appends to `out` whatever output is final.
  void push(std::span<const float> samples, std::vector<float>& out);
  // Processes what is left and appends the rest of the output.
  void finish(std::vector<float>& out);

  std::size_t channels() const { return channels_; }

 private:
  // The first `frames` frames of the pending samples, processed, interleaved.
  std::vector<float> run(std::size_t frames) const;
  // Crossfades `processed` with the held tail and releases what is final, holding a new tail if `more` follows.
  void emit(const std::vector<float>& processed, std::vector<float>& out, bool more);

  Wpe wpe_;
  std::size_t channels_;
  std::size_t block_;
  std::size_t overlap_;
  std::vector<float> pending_;
  std::size_t consumed_ = 0;  // samples at the front of pending_ already finished with
  std::vector<float> tail_;
  bool has_tail_ = false;
};

}  // namespace corvelin::dereverb
