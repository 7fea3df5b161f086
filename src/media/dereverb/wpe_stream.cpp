/*
 * Buffers interleaved samples, de-reverberates each full block and joins neighbouring blocks by a
 * crossfade. A block's last overlap is processed twice, at its end and at the start of the next
 * block; the first version is held in the tail until the second exists. Pushes may be of any size,
 * and finish must follow the last one to release the held sound; it also resets the stream for new
 * input.
 */
#include "media/dereverb/wpe_stream.h"

#include <algorithm>

#include "core/program_stop.h"

namespace corvelin::dereverb {

WpeStream::WpeStream(Wpe wpe, std::size_t channels, std::size_t block, std::size_t overlap)
    : wpe_(std::move(wpe)), channels_(std::max<std::size_t>(channels, 1)), block_(block), overlap_(overlap) {
  // This keeps the frames a block fades in apart from those it holds back, and makes every step in
  // push at least half a block, so its loop ends.
  if (block == 0 || 2 * overlap > block) stop_program("a stream block holds at least two overlaps");
}

void WpeStream::push(std::span<const float> samples, std::vector<float>& out) {
  pending_.insert(pending_.end(), samples.begin(), samples.end());
  const std::size_t block_samples = channels_ * block_;
  while (pending_.size() - consumed_ >= block_samples) {
    // Must run before consumed_ moves, since run reads from there. With blocks of 1000 and an
    // overlap of 200, each block releases 800 frames and the next starts 800 further on.
    emit(run(block_), out, true);
    // The block's last overlap frames open the next block.
    consumed_ += channels_ * (block_ - overlap_);
  }
  // Dropped once per push, not per block, so a long push costs one move.
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(consumed_));
  consumed_ = 0;
}

void WpeStream::finish(std::vector<float>& out) {
  const std::size_t whole = (pending_.size() - consumed_) / channels_;
  const std::size_t tail_frames = tail_.size() / channels_;
  if (whole > 0) {
    // After a block, pending_ starts with the overlap already processed, so only frames beyond it
    // are new. For 1001 frames in that example, 201 remain: 200 are crossfaded and 1 follows.
    if (!has_tail_ || whole > overlap_) {
      emit(run(whole), out, false);
    } else {
      // Nothing arrived since the last block: its held tail is final as it is.
      const std::size_t take = channels_ * std::min(whole, tail_frames);
      out.insert(out.end(), tail_.begin(), tail_.begin() + static_cast<std::ptrdiff_t>(take));
    }
  }
  pending_.clear();
  consumed_ = 0;
  tail_.clear();
  has_tail_ = false;
}

std::vector<float> WpeStream::run(std::size_t frames) const {
  const float* samples = pending_.data() + consumed_;
  const std::size_t channels = channels_;
  std::vector<float> result(frames * channels);
  std::vector<double> channel(frames);
  std::vector<double> first_result;
  for (std::size_t c = 0; c < channels; ++c) {
    // Channel 0 is always processed, which fills first_result before a matching channel copies it.
    // Not-a-number never compares equal, so a channel holding it is processed itself.
    bool same_as_first = c > 0;
    for (std::size_t k = 0; k < frames && same_as_first; ++k)
      same_as_first = samples[c + channels * k] == samples[channels * k];
    if (!same_as_first) {
      for (std::size_t k = 0; k < frames; ++k) channel[k] = samples[c + channels * k];
      std::vector<double> processed = wpe_.process(channel);
      if (c == 0) first_result = processed;
      for (std::size_t k = 0; k < frames; ++k) result[c + channels * k] = static_cast<float>(processed[k]);
    } else {
      for (std::size_t k = 0; k < frames; ++k) result[c + channels * k] = static_cast<float>(first_result[k]);
    }
  }
  return result;
}

void WpeStream::emit(const std::vector<float>& processed, std::vector<float>& out, bool more) {
  const std::size_t channels = channels_;
  const std::size_t frames = processed.size() / channels;
  std::size_t faded = 0;
  if (has_tail_) {
    faded = std::min(frames, tail_.size() / channels);
    for (std::size_t i = 0; i < faded; ++i) {
      // Weights sit at half steps, so four frames get 0.125, 0.375, 0.625 and 0.875, and the two
      // sides always add up to 1.
      const float g = (static_cast<float>(i) + 0.5f) / static_cast<float>(faded);
      for (std::size_t c = 0; c < channels; ++c) {
        const std::size_t at = i * channels + c;
        out.push_back((1.0f - g) * tail_[at] + g * processed[at]);
      }
    }
    tail_.clear();
    has_tail_ = false;
  }
  const std::size_t held = more ? std::min(frames - faded, overlap_) : 0;
  out.insert(out.end(), processed.begin() + static_cast<std::ptrdiff_t>(faded * channels),
             processed.begin() + static_cast<std::ptrdiff_t>((frames - held) * channels));
  if (more) {
    tail_.assign(processed.begin() + static_cast<std::ptrdiff_t>((frames - held) * channels), processed.end());
    // Set even for an overlap of 0; the empty tail then fades no frames.
    has_tail_ = true;
  }
}

}  // namespace corvelin::dereverb
