#include "record/sound/grid_mix.h"

#include <algorithm>
#include <cmath>

#include "core/numeric/saturating.h"

namespace corvelin::record::sound {
namespace {

// A sound server hands a stream's sound over in bursts, so the measured times of its fragments scatter by up
// to a block of the server's (10 ms and more); only a stream that strays further is laid afresh.
constexpr std::int64_t kStray = 960;          // 20 ms of frames
constexpr std::int64_t kLongestGap = 48'000;  // a hole longer than 1 s ends what is pending

}  // namespace

void GridMix::add(std::uint64_t stream, std::span<const float> stereo, double seconds) {
  const auto frames = static_cast<std::int64_t>(stereo.size() / 2);
  if (frames == 0) return;
  const auto measured = saturating_cast<std::int64_t>(std::round(seconds * 48'000));
  const std::int64_t at = stamps_.try_emplace(stream, kStray).first->second.place(measured, frames);

  const auto pending_frames = static_cast<std::int64_t>(covered_.size());
  if (pending_frames == 0) {
    // Nothing before what already went out is laid again.
    base_ = started_ ? std::max(base_, at) : at;
    started_ = true;
  } else if (at - (base_ + pending_frames) > kLongestGap) {
    emit_until(base_ + pending_frames, ready_);
    base_ = at;
  }
  const std::int64_t skip = std::max<std::int64_t>(base_ - at, 0);  // already gone out
  if (skip >= frames) return;
  const std::int64_t end = at + frames;
  if (end > base_ + static_cast<std::int64_t>(covered_.size())) {
    covered_.resize(static_cast<std::size_t>(end - base_), 0);
    pending_.resize(covered_.size() * 2, 0.0f);
  }
  for (std::int64_t f = skip; f < frames; ++f) {
    const auto slot = static_cast<std::size_t>(at + f - base_);
    pending_[2 * slot] += stereo[static_cast<std::size_t>(2 * f)];
    pending_[2 * slot + 1] += stereo[static_cast<std::size_t>(2 * f + 1)];
    covered_[slot] = 1;
  }
  newest_ = std::max(newest_, end);
}

void GridMix::remove(std::uint64_t stream) { stamps_.erase(stream); }

void GridMix::emit_until(std::int64_t end, std::vector<SoundChunk>& out) {
  const std::int64_t count = std::clamp<std::int64_t>(end - base_, 0, static_cast<std::int64_t>(covered_.size()));
  std::int64_t f = 0;
  while (f < count) {
    if (!covered_[static_cast<std::size_t>(f)]) {
      ++f;
      continue;
    }
    const std::int64_t first = f;
    while (f < count && covered_[static_cast<std::size_t>(f)]) ++f;
    out.push_back({std::vector<float>(pending_.begin() + 2 * first, pending_.begin() + 2 * f),
                   Time{saturating_mul(base_ + first, Time::per_sample_48k)}});
  }
  pending_.erase(pending_.begin(), pending_.begin() + 2 * count);
  covered_.erase(covered_.begin(), covered_.begin() + count);
  base_ += count;
}

std::vector<SoundChunk> GridMix::take() {
  std::vector<SoundChunk> out = std::move(ready_);
  ready_.clear();
  emit_until(stamps_.size() <= 1 ? newest_ : newest_ - hold_, out);
  return out;
}

std::vector<SoundChunk> GridMix::drain() {
  std::vector<SoundChunk> out = std::move(ready_);
  ready_.clear();
  emit_until(base_ + static_cast<std::int64_t>(covered_.size()), out);
  return out;
}

}  // namespace corvelin::record::sound
