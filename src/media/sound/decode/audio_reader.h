#pragma once
// The one entry through which analysis, speech, clean-up and the voice-chain renders open a file's sound: a
// stream at the caller's rate, channel count and range, whose opening errors are the user-facing MediaError.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>

#include "core/result.h"
#include "core/time/time_range.h"
#include "media/io/facts/media_error.h"
#include "media/io/sound/audio_stream.h"

namespace corvelin::av::audio {

// What a back end knows of a file's sound before it is read.
struct SoundFileFacts {
  std::optional<double> sample_rate;
  std::optional<std::uint32_t> channels;
  double duration = 0;  // seconds; NaN when unknown

  friend bool operator==(const SoundFileFacts&, const SoundFileFacts&) = default;
};

// A back end the reader opens files through.
struct SoundBackend {
  std::function<Result<SoundFileFacts, AudioError>(const std::filesystem::path&)> facts;
  std::function<Result<std::unique_ptr<AudioStream>, AudioError>(const std::filesystem::path&, const ReadRequest&)>
      open;
};

// The back ends `PORTABLE_DECODE` chooses, read again at each step (facts, then the stream).
SoundBackend current_sound_backend();

class AudioReader {
 public:
  // Receives a borrowed slice of interleaved samples, its number of whole frames and the chunk's time.
  using Consumer =
      std::function<Result<void, MediaError>(std::span<const float> samples, std::uint64_t frames, MediaTime time)>;

  static Result<AudioReader, MediaError> open(const std::filesystem::path& path,
                                              std::optional<double> sample_rate = std::nullopt,
                                              std::optional<std::uint32_t> channels = std::nullopt,
                                              std::optional<TimeRange> range = std::nullopt);
  // The same through a given back end.
  static Result<AudioReader, MediaError> open_with(const SoundBackend& backend, const std::filesystem::path& path,
                                                   std::optional<double> sample_rate,
                                                   std::optional<std::uint32_t> channels,
                                                   std::optional<TimeRange> range);

  // True when a chunk was consumed (handed over, or dropped for having no frames), false at the end.
  Result<bool, MediaError> next(const Consumer& consume);
  // Stops the stream; later calls of `next` report the end.
  void cancel();

  double sample_rate() const { return sample_rate_; }
  std::uint32_t channels() const { return channels_; }
  // Seconds the reader is expected to deliver; NaN when unknown.
  double duration() const { return duration_; }
  bool finished() const { return finished_; }

 private:
  AudioReader(std::unique_ptr<AudioStream> stream, double sample_rate, std::uint32_t channels, double duration)
      : stream_(std::move(stream)), sample_rate_(sample_rate), channels_(channels), duration_(duration) {}

  std::unique_ptr<AudioStream> stream_;
  double sample_rate_;
  std::uint32_t channels_;
  double duration_;
  bool finished_ = false;
};

}  // namespace corvelin::av::audio
