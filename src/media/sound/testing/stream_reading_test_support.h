#pragma once
// Test-only: a whole sound stream read into memory, checking on the way that chunks follow each other.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "media/io/sound/audio_stream.h"

namespace corvelin::av::audio::testing {

struct Read {
  std::vector<float> samples;
  std::vector<MediaTime> times;
  std::uint64_t frames = 0;
  std::string failure;  // the stream's failure, when it failed
};

inline Read read_all(AudioStream& stream, std::uint32_t channels) {
  Read read;
  std::uint64_t last = 0;
  while (true) {
    StreamItem item = stream.next();
    if (std::holds_alternative<EndOfStream>(item)) break;
    if (const auto* failure = std::get_if<std::string>(&item)) {
      read.failure = *failure;
      break;
    }
    auto& chunk = std::get<AudioChunk>(item);
    EXPECT_EQ(chunk.samples.size(), chunk.frames * channels);
    // Chunks follow each other without gaps, each stamped with its first frame.
    if (!read.times.empty()) {
      EXPECT_EQ(chunk.time.value, read.times.back().value + static_cast<std::int64_t>(last));
    }
    last = chunk.frames;
    read.times.push_back(chunk.time);
    read.frames += chunk.frames;
    read.samples.insert(read.samples.end(), chunk.samples.begin(), chunk.samples.end());
  }
  return read;
}

}  // namespace corvelin::av::audio::testing
