#pragma once
// Sound files of any channel count for the tests of the voice clean-up jobs, the mix and the normaliser (used by
// *_test.cpp files only).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "media/sound/decode/audio_reader.h"
#include "media/sound/files/libav_sound_writer.h"

namespace corvelin::testing_support {

// Writes interleaved float frames to a sound file of the path's container, failing the test if it can't.
inline void write_sound_file(const std::filesystem::path& path, std::span<const float> samples, std::uint32_t channels,
                             double rate = 48'000) {
  auto writer = av::audio::platform::create_file(path, av::audio::FileSampleFormat::Float32, channels, rate);
  ASSERT_TRUE(writer) << writer.error();
  ASSERT_TRUE((*writer)->write(samples));
  ASSERT_TRUE((*writer)->finish());
}

// Writes interleaved frames, clipped to -1..1, as a plain 16-bit PCM WAV: the platform writer makes ALAC of
// 16-bit samples, and many recorders and ffmpeg write WAVs like this.
inline void write_pcm16_wav(const std::filesystem::path& path, std::span<const float> samples, std::uint32_t channels,
                            std::uint32_t rate = 48'000) {
  std::string bytes;
  const auto put = [&](std::uint32_t v, int size) {
    for (int i = 0; i < size; ++i) bytes.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  const auto data = static_cast<std::uint32_t>(samples.size() * 2);
  bytes += "RIFF";
  put(36 + data, 4);
  bytes += "WAVEfmt ";
  put(16, 4), put(1, 2), put(channels, 2), put(rate, 4), put(rate * channels * 2, 4), put(channels * 2, 2), put(16, 2);
  bytes += "data";
  put(data, 4);
  for (const float s : samples)
    put(static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767))), 2);
  std::ofstream(path, std::ios::binary) << bytes;
}

struct StoredSound {
  std::uint32_t channels = 0;
  std::vector<float> samples;  // interleaved
  std::size_t frames() const { return channels ? samples.size() / channels : 0; }
};

// The file's sound as it is stored; no channels when it can't be read.
inline StoredSound read_sound_file(const std::filesystem::path& path) {
  StoredSound sound;
  auto reader = av::audio::AudioReader::open(path);
  if (!reader) return sound;
  sound.channels = reader->channels();
  while (true) {
    auto more = reader->next([&](std::span<const float> samples, std::uint64_t, av::audio::MediaTime) {
      sound.samples.insert(sound.samples.end(), samples.begin(), samples.end());
      return Result<void, MediaError>{};
    });
    if (!more || !*more) break;
  }
  return sound;
}

}  // namespace corvelin::testing_support
