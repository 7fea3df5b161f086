#pragma once
// The platform back end of the sound reader, over FFmpeg's demuxers, decoders and resampler: a file's sound
// facts and a stream of its first sound track as interleaved float at the asked rate, channel count and range.
// QuickTime-family files start and end where their edit list and encoder priming put the sound, as our own
// movie reader reads them.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

#include "core/result.h"
#include "media/io/sound/audio_stream.h"

namespace corvelin::av::audio::platform {

struct SoundFacts {
  std::optional<double> sample_rate;
  std::optional<std::uint32_t> channels;
  double duration = 0;              // seconds; NaN when unknown
  std::int64_t track_start = 0;     // flicks
  std::int64_t track_duration = 0;  // flicks

  friend bool operator==(const SoundFacts&, const SoundFacts&) = default;
};

// The facts of the file's first sound track; `NoAudio` without one (or when the file does not open).
Result<SoundFacts, AudioError> native(const std::filesystem::path& path, bool precise);

Result<std::unique_ptr<AudioStream>, AudioError> open(const std::filesystem::path& path, const ReadRequest& request);

}  // namespace corvelin::av::audio::platform
