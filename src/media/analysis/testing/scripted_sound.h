#pragma once
// For tests only: an audio reader over scripted blocks, so a job's handling of block times, counts and
// durations can be set up exactly.

#include <cmath>
#include <deque>
#include <filesystem>
#include <memory>
#include <utility>
#include <vector>

#include "media/sound/decode/audio_reader.h"
#include "media/sound/testing/scripted_sound_stream.h"

namespace corvelin::testing {

// A block of interleaved samples at `seconds`, or without a time when `timed` is false.
inline av::audio::AudioChunk sound_block(std::vector<float> samples, std::size_t channels, double seconds,
                                         bool timed = true) {
  const std::uint64_t frames = samples.size() / channels;
  // Microsecond time stamps, as a decoder's time base might give them.
  return av::audio::AudioChunk{std::move(samples), av::audio::MediaTime{std::llround(seconds * 1e6), 1'000'000, timed},
                               frames};
}

// A reader at `rate` with `channels` that promises `duration` seconds and delivers `blocks`.
inline av::audio::AudioReader scripted_reader(double rate, std::uint32_t channels, double duration,
                                              std::vector<av::audio::AudioChunk> blocks) {
  std::deque<av::audio::StreamItem> items(blocks.begin(), blocks.end());
  const av::audio::SoundBackend backend{
      [=](const std::filesystem::path&) -> Result<av::audio::SoundFileFacts, av::audio::AudioError> {
        return av::audio::SoundFileFacts{rate, channels, duration};
      },
      [items](const std::filesystem::path&,
              const av::audio::ReadRequest&) -> Result<std::unique_ptr<av::audio::AudioStream>, av::audio::AudioError> {
        return std::unique_ptr<av::audio::AudioStream>(std::make_unique<ScriptedSoundStream>(items));
      }};
  return std::move(
             av::audio::AudioReader::open_with(backend, "/scripted.wav", std::nullopt, std::nullopt, std::nullopt))
      .value();
}

}  // namespace corvelin::testing
