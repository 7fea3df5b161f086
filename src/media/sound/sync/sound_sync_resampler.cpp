#include "media/sound/sync/sound_sync_resampler.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <numeric>

#include "media/sound/sync/sinc.h"

namespace corvelin::sound_sync {
namespace {

constexpr std::uint64_t kBlock = 4096;
// Zeros of a gap go in pieces so that the input let go between them never piles up.
constexpr std::int64_t kGapPiece = 1 << 16;
// Phases × taps: a source rate sharing little with 8000 needs up to 8000 phases; beyond this the rate is no
// sound card's.
constexpr std::uint64_t kMostTaps = std::uint64_t{1} << 25;

}  // namespace

std::optional<SoundSyncResampler> SoundSyncResampler::create(std::uint32_t source_rate,
                                                             std::optional<std::uint64_t> expected) {
  source_rate = std::max<std::uint32_t>(source_rate, 1);
  const std::uint64_t g = std::gcd<std::uint64_t, std::uint64_t>(kOutputRate, source_rate);
  const std::uint64_t up = kOutputRate / g;
  const std::uint64_t down = source_rate / g;
  const double r = std::max(static_cast<double>(source_rate) / kOutputRate, 1.0);
  const double fc = 0.45 / r;
  const auto half = static_cast<std::int64_t>(std::ceil(4 * r));
  const auto width = static_cast<std::uint64_t>(2 * half + 1);
  if (up * width > kMostTaps) return std::nullopt;

  std::vector<float> table(up * width);
  for (std::uint64_t p = 0; p < up; ++p) {
    float* row = table.data() + p * width;
    double sum = 0;
    std::vector<double> taps(width);
    for (std::int64_t k = -half; k <= half; ++k) {
      const double x = static_cast<double>(k) - static_cast<double>(p) / static_cast<double>(up);
      const double tap =
          low_pass_sinc(x, fc) * (0.5 + 0.5 * std::cos(std::numbers::pi * x / static_cast<double>(half + 1)));
      taps[static_cast<std::size_t>(k + half)] = tap;
      sum += tap;
    }
    for (std::uint64_t t = 0; t < width; ++t) row[t] = static_cast<float>(taps[t] / sum);
  }
  return SoundSyncResampler(up, down, half, std::move(table),
                            expected.value_or(std::numeric_limits<std::uint64_t>::max()));
}

SoundSyncResampler::SoundSyncResampler(std::uint64_t up, std::uint64_t down, std::int64_t half,
                                       std::vector<float> table, std::uint64_t target)
    : up_(up),
      down_(down),
      half_(half),
      width_(static_cast<std::size_t>(2 * half + 1)),
      table_(std::move(table)),
      input_(static_cast<std::size_t>(half), 0.0f),
      offset_(-half),
      target_(target) {}

void SoundSyncResampler::append_zeros(std::int64_t count) {
  while (count > 0 && !complete()) {
    const std::int64_t n = std::min(count, kGapPiece);
    input_.insert(input_.end(), static_cast<std::size_t>(n), 0.0f);
    placed_ += n;
    count -= n;
    emit();
  }
  // Once nothing more will be made, the rest of the gap only moves the end.
  placed_ += count;
}

void SoundSyncResampler::place(std::span<const float> samples, std::int64_t position) {
  const auto frames = static_cast<std::int64_t>(samples.size());
  const std::int64_t skip = placed_ > position ? placed_ - position : 0;
  if (skip >= frames) return;
  if (position > placed_) append_zeros(position - placed_);
  if (complete()) {
    // Every output there is to make is made: the sound only moves the end.
    placed_ += frames - skip;
    return;
  }
  input_.insert(input_.end(), samples.begin() + static_cast<std::ptrdiff_t>(skip), samples.end());
  placed_ += frames - skip;
  emit();
}

void SoundSyncResampler::emit() {
  // One past the last source sample held, as an absolute index.
  const std::int64_t available_end = offset_ + static_cast<std::int64_t>(input_.size() - head_);
  while (!complete()) {
    const std::uint64_t produced = output_.size();
    const std::uint64_t block_end = std::min(produced + kBlock, target_);
    const auto last_index = static_cast<std::int64_t>((block_end - 1) * down_ / up_);
    if (last_index + half_ >= available_end) break;
    output_.resize(block_end);
    const float* held = input_.data() + head_;
    for (std::uint64_t j = produced; j < block_end; ++j) {
      const std::uint64_t position = j * down_;
      const auto i = static_cast<std::int64_t>(position / up_);
      const float* taps = table_.data() + (position % up_) * width_;
      const float* source = held + (i - half_ - offset_);
      // Four sums side by side so the loop vectorises without reassociating one sum.
      float s0 = 0, s1 = 0, s2 = 0, s3 = 0;
      std::size_t t = 0;
      for (; t + 4 <= width_; t += 4) {
        s0 += source[t] * taps[t];
        s1 += source[t + 1] * taps[t + 1];
        s2 += source[t + 2] * taps[t + 2];
        s3 += source[t + 3] * taps[t + 3];
      }
      for (; t < width_; ++t) s0 += source[t] * taps[t];
      output_[j] = (s0 + s1) + (s2 + s3);
    }
    // Source samples before the next output's window are no longer needed.
    const auto keep_from = static_cast<std::int64_t>(down_ * block_end / up_) - half_;
    if (keep_from > offset_) {
      const auto drop = std::min<std::int64_t>(keep_from - offset_, static_cast<std::int64_t>(input_.size() - head_));
      head_ += static_cast<std::size_t>(drop);
      offset_ += drop;
    }
  }
  // Let the consumed samples go once per call, not once per block: a long chunk is not moved again and again.
  input_.erase(input_.begin(), input_.begin() + static_cast<std::ptrdiff_t>(head_));
  head_ = 0;
}

std::vector<float> SoundSyncResampler::finish() {
  const std::uint64_t covered = placed_ > 0 ? (static_cast<std::uint64_t>(placed_) * up_ + down_ - 1) / down_ : 0;
  target_ = std::min(target_, covered);
  if (output_.size() > target_) output_.resize(target_);
  input_.insert(input_.end(), static_cast<std::size_t>(half_), 0.0f);
  emit();
  return std::move(output_);
}

}  // namespace corvelin::sound_sync
