/*
 * Serves runs of stereo frames from a stream that delivers timed chunks. Each pass of read()
 * copies from the held chunk, steps over a gap before it, or pulls the next chunk in its place.
 * The held chunk and the ended flag outlive the call, so reads must move forward through the
 * source.
 */
#include "media/sound/mix/source.h"

#include <algorithm>
#include <variant>

#include "core/numeric/saturating.h"
#include "media/sound/mix/composition_track.h"

namespace corvelin::av::audio::mix {

Result<void, std::string> Source::read(std::span<float> out, std::int64_t first) {
  const auto frames = static_cast<std::int64_t>(out.size() / 2);
  std::int64_t filled = 0;
  while (filled < frames) {
    const std::int64_t wanted = saturating_add(first, filled);
    if (buffer_frames_ > 0 && buffer_start_ <= wanted && wanted < buffer_start_ + buffer_frames_) {
      // With frames 1000 to 1479 held, wanted at 1400 and 200 still to fill, 80 are copied and the
      // next pass pulls a new chunk.
      const std::int64_t count = std::min(buffer_start_ + buffer_frames_ - wanted, frames - filled);
      std::copy_n(buffer_.begin() + 2 * (wanted - buffer_start_), 2 * count, out.begin() + 2 * filled);
      filled += count;
      continue;
    }
    if (buffer_frames_ > 0 && buffer_start_ > wanted) {
      filled += std::min(buffer_start_ - wanted, frames - filled);  // not in the file: left silent
      continue;
    }
    if (ended_) break;
    StreamItem item = stream_->next();
    if (auto* failure = std::get_if<std::string>(&item)) return unexpected(std::move(*failure));
    if (std::holds_alternative<EndOfStream>(item)) {
      ended_ = true;
      buffer_.clear();
      buffer_frames_ = 0;
      break;
    }
    AudioChunk& chunk = std::get<AudioChunk>(item);
    // Counted before the move below takes the samples away.
    buffer_frames_ = static_cast<std::int64_t>(std::min<std::uint64_t>(chunk.frames, chunk.samples.size() / 2));
    buffer_ = std::move(chunk.samples);
    buffer_start_ =
        chunk.time.valid && chunk.time.timescale != 0
            ? round_half_away<std::int64_t>(static_cast<double>(chunk.time.value) /
                                            static_cast<double>(chunk.time.timescale) * static_cast<double>(kMixRate))
            : 0;
  }
  return {};
}

}  // namespace corvelin::av::audio::mix
