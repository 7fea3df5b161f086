/*
 * Writes short test recordings in which every channel carries the same 440 Hz sine. The helpers
 * build one interleaved float buffer and pass it to a file writer picked by sample format, then
 * return the path they were given so a call can be nested in a test.
 */
#pragma once
// Sound files for the normaliser's tests: a sine on every channel at a chosen rate and sample format.

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "media/sound/files/libav_sound_writer.h"
#include "media/sound/testing/sound_file_test_support.h"

namespace corvelin::testing_assets {

// The result swings between -level and +level and starts at 0 on frame 0. At a rate of 48000 one
// cycle lasts about 109 frames (48000 / 440).
inline float sine_at(std::size_t frame, double rate, float level) {
  return level * static_cast<float>(std::sin(2 * std::numbers::pi * 440 * static_cast<double>(frame) / rate));
}

// A plain 16-bit PCM WAV (the platform writer makes ALAC of 16-bit samples).
inline std::filesystem::path pcm16_wav(const std::filesystem::path& path, std::uint32_t channels, double rate,
                                       std::size_t frames, float level) {
  std::vector<float> samples(frames * channels);
  for (std::size_t f = 0; f < frames; ++f)
    for (std::uint32_t c = 0; c < channels; ++c) samples[f * channels + c] = sine_at(f, rate, level);
  testing_support::write_pcm16_wav(path, samples, channels, static_cast<std::uint32_t>(rate));
  return path;
}

inline std::filesystem::path sine_wav(const std::filesystem::path& path, std::uint32_t channels, double rate,
                                      std::size_t frames, float level = 0.5f,
                                      av::audio::FileSampleFormat format = av::audio::FileSampleFormat::Float32) {
  // Int16 must leave here, before the platform writer is created.
  if (format == av::audio::FileSampleFormat::Int16) return pcm16_wav(path, channels, rate, frames, level);
  auto writer = av::audio::platform::create_file(path, format, channels, rate);
  // EXPECT is needed because gtest's ASSERT macros can't be used in a function that returns a
  // value; the next line then stops before the missing writer is dereferenced.
  EXPECT_TRUE(writer) << writer.error();
  if (!writer) return path;
  std::vector<float> samples(frames * channels);
  for (std::size_t f = 0; f < frames; ++f)
    for (std::uint32_t c = 0; c < channels; ++c) samples[f * channels + c] = sine_at(f, rate, level);
  // With no frames the write is skipped, but the file is still finished.
  if (frames > 0) {
    EXPECT_TRUE((*writer)->write(samples));
  }
  EXPECT_TRUE((*writer)->finish());
  return path;
}

}  // namespace corvelin::testing_assets
