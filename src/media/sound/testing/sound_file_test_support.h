#pragma once
// Sound files of any channel count for the tests of the voice clean-up jobs (used by *_test.cpp files only).

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "media/sound/decode/audio_reader.h"
#include "media/sound/files/libav_sound_writer.h"

namespace corvelin::testing_support {

// Writes interleaved float frames to a sound file of the path's container, failing the test if it can't.
inline void write_sound_file(const std::filesystem::path& path, std::span<const float> samples,
                             std::uint32_t channels, double rate = 48'000) {
  auto writer = av::audio::platform::create_file(path, av::audio::FileSampleFormat::Float32, channels, rate);
  ASSERT_TRUE(writer) << writer.error();
  ASSERT_TRUE((*writer)->write(samples));
  ASSERT_TRUE((*writer)->finish());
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
