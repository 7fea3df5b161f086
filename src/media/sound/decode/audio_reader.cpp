/*
 * Opens a file's sound in two steps, facts first and then the stream, and hands the decoded chunks
 * to a consumer one call at a time. The facts fill in whatever rate, channel count or duration the
 * caller left open, and the result becomes the request for the stream. Both steps go through a
 * SoundBackend, a pair of functions, so another back end can stand in for the default ones. Errors
 * from either step are turned into MediaError with the file's name at hand.
 */
#include "media/sound/decode/audio_reader.h"

#include <algorithm>
#include <string>
#include <utility>
#include <variant>

#include <fmt/format.h>

#include "media/sound/decode/sound_file.h"
#include "media/sound/decode/sound_reader.h"
#include "media/sound/decode/track_output.h"

namespace corvelin::av::audio {
namespace {

constexpr double kDefaultRate = 48'000;
constexpr std::uint32_t kDefaultChannels = 2;

// Covers the cases that read the same in both steps. When handled comes back false, the returned
// error is only a filler and the caller must build its own.
MediaError shared_error(const AudioError& error, const std::string& name, bool& handled) {
  handled = true;
  if (std::holds_alternative<AudioError::NoAudio>(error.value))
    return MediaError::not_applicable(fmt::format("{} has no audio", name));
  if (std::holds_alternative<AudioError::NotReadable>(error.value))
    return MediaError::failed(fmt::format("Can't read the audio of {}", name));
  handled = false;
  return MediaError::failed({});
}

MediaError facts_error(const AudioError& error, const std::string& name) {
  bool handled = false;
  MediaError shared = shared_error(error, name, handled);
  if (handled) return shared;
  if (const auto* undecodable = std::get_if<AudioError::Undecodable>(&error.value))
    return MediaError::failed(undecodable->message);
  // Only Failed is left here. std::get throws on any other alternative, so a new kind of
  // AudioError needs its own branch above, in stream_error as well.
  return MediaError::failed(std::get<AudioError::Failed>(error.value).message);
}

// Differs from facts_error for undecodable sound: it is reported as unreadable with the file's
// name, and an empty message gets a general reason.
MediaError stream_error(const AudioError& error, const std::string& name) {
  bool handled = false;
  MediaError shared = shared_error(error, name, handled);
  if (handled) return shared;
  if (const auto* undecodable = std::get_if<AudioError::Undecodable>(&error.value))
    return MediaError::unreadable(name,
                                  undecodable->message.empty() ? "the audio can't be decoded" : undecodable->message);
  return MediaError::failed(std::get<AudioError::Failed>(error.value).message);
}

bool portable_decoding() { return PORTABLE_DECODE.load(std::memory_order_acquire); }

Result<SoundFileFacts, AudioError> file_facts(const std::filesystem::path& path) {
  if (portable_decoding()) {
    auto file = portable::SoundFile::open(path);
    if (!file) return unexpected(std::move(file).error());
    return SoundFileFacts{(*file)->sample_rate, (*file)->channels, (*file)->duration};
  }
  auto facts = platform::native(path, true);
  if (!facts) return unexpected(std::move(facts).error());
  return SoundFileFacts{facts->sample_rate, facts->channels, facts->duration};
}

Result<std::unique_ptr<AudioStream>, AudioError> open_stream(const std::filesystem::path& path,
                                                             const ReadRequest& request) {
  return portable_decoding() ? portable::open(path, request) : platform::open(path, request);
}

}  // namespace

SoundBackend current_sound_backend() { return SoundBackend{file_facts, open_stream}; }

Result<AudioReader, MediaError> AudioReader::open(const std::filesystem::path& path, std::optional<double> sample_rate,
                                                  std::optional<std::uint32_t> channels,
                                                  std::optional<TimeRange> range) {
  return open_with(current_sound_backend(), path, sample_rate, channels, range);
}

Result<AudioReader, MediaError> AudioReader::open_with(const SoundBackend& backend, const std::filesystem::path& path,
                                                       std::optional<double> sample_rate,
                                                       std::optional<std::uint32_t> channels,
                                                       std::optional<TimeRange> range) {
  const std::string name = portable::name(path);
  auto facts = backend.facts(path);
  if (!facts) return unexpected(facts_error(facts.error(), name));

  // The caller's value wins, then the file's, then the default.
  const double rate = sample_rate.value_or(facts->sample_rate.value_or(kDefaultRate));
  // A request for 0 channels becomes 1, because next divides by the count.
  const std::uint32_t count = std::max<std::uint32_t>(1, channels.value_or(facts->channels.value_or(kDefaultChannels)));
  const double duration =
      range ? static_cast<double>(range->duration.flicks) / static_cast<double>(Time::per_second) : facts->duration;

  ReadRequest request;
  request.sample_rate = rate;
  request.channels = count;
  // Set only when the caller named a count of at most two; a count taken from the file never asks
  // for an exact layout.
  request.exact_layout = channels && *channels <= 2;
  request.range = range;
  request.precise = true;
  auto stream = backend.open(path, request);
  if (!stream) return unexpected(stream_error(stream.error(), name));
  return AudioReader(std::move(stream).value(), rate, count, duration);
}

// Neither an error nor the natural end sets finished_, so the stream is asked again on the next
// call. Only cancel closes the reader for good.
Result<bool, MediaError> AudioReader::next(const Consumer& consume) {
  if (finished_) return false;
  StreamItem item = stream_->next();
  if (std::holds_alternative<EndOfStream>(item)) return false;
  if (const auto* failure = std::get_if<std::string>(&item))
    return unexpected(
        MediaError::failed(fmt::format("Audio decoding failed: {}", failure->empty() ? "unknown error" : *failure)));
  const AudioChunk& chunk = std::get<AudioChunk>(item);
  if (chunk.frames == 0) return true;
  // A producer's trailing partial frame stays in the slice; the frame count leaves it out.
  const std::uint64_t claimed =
      chunk.frames > chunk.samples.size() / channels_ ? chunk.samples.size() : chunk.frames * channels_;
  // With 2 channels, 9 samples claimed as 5 frames are more than the 4 whole frames present, so
  // all 9 are passed with a count of 4. Claimed as 3 frames, only 6 are passed. Comparing by
  // division first keeps frames * channels_ from overflowing.
  const auto used = static_cast<std::size_t>(std::min<std::uint64_t>(chunk.samples.size(), claimed));
  // The span points into this call's chunk, so a consumer that wants the samples later must copy
  // them.
  auto consumed = consume(std::span<const float>(chunk.samples.data(), used), used / channels_, chunk.time);
  if (!consumed) return unexpected(std::move(consumed).error());
  return true;
}

void AudioReader::cancel() {
  if (finished_) return;
  // Set before the stream is told, and tested above, so the stream is cancelled at most once.
  finished_ = true;
  stream_->cancel();
}

}  // namespace corvelin::av::audio
