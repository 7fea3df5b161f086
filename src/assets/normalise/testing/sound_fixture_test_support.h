#pragma once
// Sound files for the normaliser's tests: a sine on every channel at a chosen rate and sample format.

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "media/sound/files/libav_sound_writer.h"

namespace corvelin::testing_assets {

inline float sine_at(std::size_t frame, double rate, float level) {
  return level * static_cast<float>(std::sin(2 * std::numbers::pi * 440 * static_cast<double>(frame) / rate));
}

// A plain 16-bit PCM WAV (the platform writer makes ALAC of 16-bit samples).
inline std::filesystem::path pcm16_wav(const std::filesystem::path& path, std::uint32_t channels, double rate,
                                       std::size_t frames, float level) {
  std::string bytes;
  const auto u32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  const auto u16 = [&](std::uint32_t v) {
    for (int i = 0; i < 2; ++i) bytes.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  const auto data = static_cast<std::uint32_t>(frames * channels * 2);
  const auto sample_rate = static_cast<std::uint32_t>(rate);
  bytes += "RIFF";
  u32(36 + data);
  bytes += "WAVEfmt ";
  u32(16), u16(1), u16(channels), u32(sample_rate), u32(sample_rate * channels * 2), u16(channels * 2), u16(16);
  bytes += "data";
  u32(data);
  for (std::size_t f = 0; f < frames; ++f)
    for (std::uint32_t c = 0; c < channels; ++c)
      u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(sine_at(f, rate, level) * 32767))));
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

inline std::filesystem::path sine_wav(const std::filesystem::path& path, std::uint32_t channels, double rate,
                                      std::size_t frames, float level = 0.5f,
                                      av::audio::FileSampleFormat format = av::audio::FileSampleFormat::Float32) {
  if (format == av::audio::FileSampleFormat::Int16) return pcm16_wav(path, channels, rate, frames, level);
  auto writer = av::audio::platform::create_file(path, format, channels, rate);
  EXPECT_TRUE(writer) << writer.error();
  if (!writer) return path;
  std::vector<float> samples(frames * channels);
  for (std::size_t f = 0; f < frames; ++f)
    for (std::uint32_t c = 0; c < channels; ++c)
      samples[f * channels + c] = sine_at(f, rate, level);
  if (frames > 0) {
    EXPECT_TRUE((*writer)->write(samples));
  }
  EXPECT_TRUE((*writer)->finish());
  return path;
}

}  // namespace corvelin::testing_assets
