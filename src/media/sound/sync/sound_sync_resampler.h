#pragma once
// A polyphase resampler from a recording's own rate to the 8 kHz that sound sync compares at. Chunks are placed
// by their time: what overlaps sound already placed is dropped and gaps become silence. Output is made in blocks
// as the input allows and consumed input is let go, so an hour at 48 kHz never sits in memory whole.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace corvelin::sound_sync {

class SoundSyncResampler {
 public:
  static constexpr std::uint32_t kOutputRate = 8'000;

  // From `source_rate` (at least 1) to 8 kHz, making at most `expected` samples (none given: as many as the input
  // covers). None when the rate's filter table would be unreasonably large (rates far beyond any sound card's).
  static std::optional<SoundSyncResampler> create(std::uint32_t source_rate, std::optional<std::uint64_t> expected);

  // Mono samples whose first is source sample `position`.
  void place(std::span<const float> samples, std::int64_t position);

  // The 8 kHz samples of everything placed, at most `expected` of them.
  std::vector<float> finish();

 private:
  SoundSyncResampler(std::uint64_t up, std::uint64_t down, std::int64_t half, std::vector<float> table,
                     std::uint64_t target);

  bool complete() const { return output_.size() >= target_; }
  void append_zeros(std::int64_t count);
  void emit();

  std::uint64_t up_;
  std::uint64_t down_;
  std::int64_t half_;
  std::size_t width_;         // taps per phase: 2 × half + 1
  std::vector<float> table_;  // up rows of width taps
  std::vector<float> input_;  // source samples, from `offset_` on after the first `head_` already used
  std::size_t head_ = 0;
  std::int64_t offset_;
  std::int64_t placed_ = 0;
  std::vector<float> output_;
  std::uint64_t target_;
};

}  // namespace corvelin::sound_sync
