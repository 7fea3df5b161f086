/*
 * Turns pushed interleaved chunks into blocks pulled per channel. fill() asks the source for a
 * chunk only while nothing is buffered; the source calls back into pull(), which appends to
 * buffer_, and fill() then copies out from pos_. The first chunk's time decides whether silence
 * goes in front or samples are skipped. Once finished_ is set, the source is not asked again and
 * requests are completed with zeros.
 */
#include "media/sound/decode/planar_feed.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/numeric/saturating.h"

namespace corvelin::av::audio {
namespace {

// Delivered samples are dropped from the front of the buffer only after this many, not after every block.
constexpr std::size_t kCompactAfter = 65'536;

}  // namespace

PlanarFeed::PlanarFeed(std::unique_ptr<VoiceSource> source, std::size_t channels, double rate, double start)
    : source_(std::move(source)), channels_(std::max<std::size_t>(channels, 1)), rate_(rate), start_(start) {}

PlanarFeed PlanarFeed::of(AudioReader reader, double start) {
  // Both values are taken before the reader is moved away.
  const std::size_t channels = reader.channels();
  const double rate = reader.sample_rate();
  return PlanarFeed(std::make_unique<ReaderVoiceSource>(std::move(reader)), channels, rate, start);
}

void PlanarFeed::pull(std::span<const float> samples, std::uint64_t frames, MediaTime time) {
  // Trusts the span over the stated count, so the copy below stays inside it.
  frames = std::min<std::uint64_t>(frames, samples.size() / channels_);
  if (!started_) {
    started_ = true;
    const double t = time.valid && time.timescale != 0
                         ? static_cast<double>(time.value) / static_cast<double>(time.timescale)
                         : std::nan("");
    // A chunk at 1.01 s for a range starting at 1.0 s at 48,000 gives 480 frames of silence; one
    // at 0.99 s gives -480, frames to skip. Without a usable time the chunk starts the range.
    const double offset = std::isnan(t) ? 0.0 : (t - start_) * rate_;
    const auto h = round_half_away<std::int64_t>(offset);
    if (h > 0) {
      lead_in_ = static_cast<std::uint64_t>(h);
      buffer_.insert(buffer_.end(), lead_in_ * channels_, 0.0f);
    } else if (h < 0) {
      skip_ = static_cast<std::uint64_t>(-(h + 1)) + 1;  // −h, without overflow at the most negative h
    }
  }
  // The skip can outlast a chunk: 480 to skip against 100 frames appends nothing and leaves 380
  // for the next one.
  const std::uint64_t dropped = std::min(skip_, frames);
  skip_ -= dropped;
  buffer_.insert(buffer_.end(), samples.begin() + static_cast<std::ptrdiff_t>(dropped * channels_),
                 samples.begin() + static_cast<std::ptrdiff_t>(frames * channels_));
}

void PlanarFeed::fill(std::span<const std::span<float>> outputs, std::size_t frames) {
  // Outputs beyond the feed's channels are left untouched.
  const std::size_t outs = std::min(outputs.size(), channels_);
  std::size_t filled = 0;
  while (filled < frames) {
    // Loops because a chunk that is skipped whole leaves the buffer empty.
    while (buffered_frames() == 0 && !finished_) {
      auto got = source_->next_chunk([this](std::span<const float> samples, std::uint64_t n, MediaTime time) {
        pull(samples, n, time);
        return Result<void, MediaError>{};
      });
      if (!got) {
        error_ = std::move(got).error();
        finished_ = true;
      } else if (!*got) {
        finished_ = true;
      }
    }
    if (buffered_frames() == 0) {
      for (std::size_t c = 0; c < outs; ++c) std::fill(outputs[c].begin() + filled, outputs[c].begin() + frames, 0.0f);
      // Set once, when a request first finds nothing left. A request that stops exactly on the
      // last real frame leaves it unset until the next one.
      if (finished_ && !ended_) ended_ = total_;
      break;
    }
    const std::size_t b = std::min(buffered_frames(), frames - filled);
    const float* in = buffer_.data() + pos_;
    for (std::size_t c = 0; c < outs; ++c) {
      float* out = outputs[c].data() + filled;
      for (std::size_t f = 0; f < b; ++f) out[f] = in[f * channels_ + c];
    }
    pos_ += b * channels_;
    total_ += b;
    filled += b;
  }
  // pos_ counts samples, not frames, so a stereo feed compacts after 32,768 frames. Erasing moves
  // the samples still waiting, which would be costly after every block.
  if (pos_ > kCompactAfter) {
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(pos_));
    pos_ = 0;
  }
}

void interleave(std::span<const std::span<const float>> planar, std::size_t first, std::size_t count,
                std::span<float> out) {
  const std::size_t channels = planar.size();
  for (std::size_t c = 0; c < channels; ++c) {
    const float* in = planar[c].data() + first;
    for (std::size_t k = 0; k < count; ++k) out[k * channels + c] = in[k];
  }
}

std::vector<float> interleave(std::span<const std::span<const float>> planar, std::size_t first, std::size_t count) {
  std::vector<float> out(planar.size() * count);
  interleave(planar, first, count, out);
  return out;
}

}  // namespace corvelin::av::audio
