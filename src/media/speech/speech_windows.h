#pragma once
// A long recording cut into windows the speech model can take: at most 30 seconds each, every full window cut at
// the quietest place of its last 8 seconds so a cut falls between words rather than through one. Samples go in as
// they are read; windows come out as soon as they are complete.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace corvelin {

// One stretch of samples handed to the model.
struct SpeechWindow {
  std::vector<float> samples;  // mono
  std::uint64_t start = 0;     // samples that came before it in the stream

  friend bool operator==(const SpeechWindow&, const SpeechWindow&) = default;
};

class SpeechWindows {
 public:
  // Empty windows for sound of `rate` samples a second.
  static SpeechWindows create(double rate);

  // Takes the samples and answers the windows they completed, in order (often none).
  std::vector<SpeechWindow> push(std::span<const float> samples);
  // What is still held, as the last window (starting at `consumed`); none when nothing is held.
  std::optional<SpeechWindow> finish();

  // The cut position in the first `length` samples of `buffer`: the centre of the quietest run of `block`-sized
  // blocks (loudness smoothed over 21 blocks) between `low` and `high`, at least low + 1 and at most
  // min(length, high). Too short a stretch to look in gives min(length, high); samples that are not numbers
  // never win.
  static std::size_t quietest(std::span<const float> buffer, std::size_t length, std::size_t low, std::size_t high,
                              std::size_t block);

  std::size_t capacity() const { return capacity_; }
  std::size_t tail() const { return tail_; }
  std::size_t block() const { return block_; }
  std::uint64_t consumed() const { return consumed_; }

 private:
  SpeechWindows(std::size_t capacity, std::size_t tail, std::size_t block)
      : capacity_(capacity), tail_(tail), block_(block) {}

  std::vector<float> buffer_;
  std::size_t capacity_;  // 30 s
  std::size_t tail_;      // 8 s: where a full buffer's cut is looked for
  std::size_t block_;     // 10 ms: the unit of loudness
  std::uint64_t consumed_ = 0;
};

}  // namespace corvelin
