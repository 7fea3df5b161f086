/*
 * Runs VideoFrameReader on small media files and checks the facts in its shape, the frames it
 * gives, its errors and cancelling. One H.264 fixture serves most tests, and its frame times are
 * exact multiples of kFrame, so ends and times are compared without a margin. The transform test
 * writes a changed copy of it to the temporary directory.
 */
#include "media/io/decode/video_frame_reader.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "core/testing/checkout.h"

namespace corvelin::video_io {
namespace {

const std::string kMedia = checkout::testdata().string() + "/media/";
constexpr std::int64_t kFrame = Time::per_second / 30;  // the fixture: 12 frames at 30 per second

// Reads to the end and returns the frame times. The checks are EXPECT because ASSERT can't be used
// in a function that returns a value, so an error is noted and then ends the loop.
std::vector<Time> read_times(VideoFrameReader& reader) {
  std::vector<Time> times;
  for (;;) {
    auto frame = reader.next();
    EXPECT_TRUE(frame) << (frame ? "" : debug_text(frame.error()));
    if (!frame || !*frame) return times;
    EXPECT_TRUE((*frame)->buffer);
    times.push_back((*frame)->time);
  }
}

TEST(VideoFrameReader, CarriesTheTrackFactsAndReadsEveryFrameInOrder) {
  auto reader = VideoFrameReader::open(kMedia + "frame_index_h264.mp4", std::nullopt, false);
  ASSERT_TRUE(reader) << debug_text(reader.error());
  const VideoTrackShape& shape = (*reader)->shape();
  EXPECT_EQ(shape.frame_count, 12u);
  EXPECT_EQ(shape.end, Time{12 * kFrame});
  EXPECT_FLOAT_EQ(shape.frame_rate, 30.0F);
  // 15360 ticks a second make 512 per frame at 30 fps, so frame times fall on whole ticks.
  EXPECT_EQ(shape.time_scale, 15360);
  EXPECT_EQ(shape.pixel_format, PixelLayout::video_range_420);
  EXPECT_FALSE(shape.has_alpha);
  EXPECT_GT(shape.width, 0);
  const std::vector<Time> times = read_times(**reader);
  ASSERT_EQ(times.size(), 12u);
  for (std::size_t i = 0; i < times.size(); ++i) EXPECT_EQ(times[i], Time{static_cast<std::int64_t>(i) * kFrame});
}

TEST(VideoFrameReader, CountsAndEndsWithinTheTrackWhileReadingTheRangeAsAsked) {
  struct Case {
    TimeRange range;
    Time end;
    std::uint64_t count;
    std::size_t frames;
  };
  // The second range asks for a full second from frame 9, but the track ends at 12, leaving 3
  // frames. The third begins past the end, so its range is empty at frame 20.
  for (const Case& c : {Case{{Time{3 * kFrame}, Time{3 * kFrame}}, Time{6 * kFrame}, 3, 3},
                        Case{{Time{9 * kFrame}, Time{Time::per_second}}, Time{12 * kFrame}, 3, 3},
                        Case{{Time{20 * kFrame}, Time{kFrame}}, Time{20 * kFrame}, 0, 0}}) {
    auto reader = VideoFrameReader::open(kMedia + "frame_index_h264.mp4", c.range, false);
    ASSERT_TRUE(reader) << debug_text(reader.error());
    EXPECT_EQ((*reader)->shape().end, c.end);
    EXPECT_EQ((*reader)->shape().frame_count, c.count);
    EXPECT_EQ(read_times(**reader).size(), c.frames) << c.range.start.flicks;
  }
}

// The fixture with its track header turned a quarter to the right, as a phone held upright writes it.
TEST(VideoFrameReader, CarriesTheTracksTransform) {
  std::ifstream in(kMedia + "frame_index_h264.mp4", std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t header = bytes.find("tkhd");
  ASSERT_NE(header, std::string::npos);
  ASSERT_EQ(bytes[header + 4], 0);  // version 0: the matrix follows 40 bytes of fields
  // Writes big-endian, highest byte first: 0x00010000 becomes 0, 1, 0, 0.
  const auto put = [&](std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (24 - 8 * i));
  };
  // Four bytes of type and 40 of fields come first. The values put below are 16.16 fixed point, so
  // 0x00010000 is 1, 0xFFFF0000 is -1 and 48 << 16 is 48.
  const std::size_t matrix = header + 44;
  put(matrix + 0, 0);            // a
  put(matrix + 4, 0x00010000);   // b
  put(matrix + 12, 0xFFFF0000);  // c
  put(matrix + 16, 0);           // d
  put(matrix + 24, 48 << 16);    // tx
  const std::filesystem::path turned =
      std::filesystem::temp_directory_path() / ("corvelin_turned_" + std::to_string(::getpid()) + ".mp4");
  // The temporary stream closes at the end of this statement, so the bytes are written out before
  // open reads them.
  std::ofstream(turned, std::ios::binary) << bytes;
  auto reader = VideoFrameReader::open(turned, std::nullopt, false);
  // Removed before the checks, so a failed one doesn't leave it behind; the shape was filled
  // during open.
  std::filesystem::remove(turned);
  ASSERT_TRUE(reader) << debug_text(reader.error());
  EXPECT_EQ((*reader)->shape().transform, (av::quicktime::TrackTransform{0, 1, -1, 0, 48, 0}));
}

TEST(VideoFrameReader, RefusesFilesWithoutVideo) {
  // This file opens but has no video track, while the missing one fails at opening, which is
  // another kind of error.
  auto sound = VideoFrameReader::open(kMedia + "sound_aac.m4a", std::nullopt, false);
  ASSERT_FALSE(sound);
  EXPECT_EQ(sound.error(), MediaError::not_applicable("sound_aac.m4a has no video"));
  auto missing = VideoFrameReader::open(kMedia + "missing.mp4", std::nullopt, false);
  ASSERT_FALSE(missing);
  EXPECT_TRUE(std::holds_alternative<MediaError::Unreadable>(missing.error().value));
}

TEST(VideoFrameReader, CancelFromAnotherThreadEndsReading) {
  auto opened = VideoFrameReader::open(kMedia + "frame_index_h264.mp4", std::nullopt, false);
  ASSERT_TRUE(opened);
  VideoFrameReader& reader = **opened;
  std::atomic<int> frames = 0;
  std::thread prefetch([&] {
    while (true) {
      auto frame = reader.next();
      if (!frame || !*frame) return;
      ++frames;
    }
  });
  // The cancel may land before, between or after the reads, so the frame count has just an upper
  // bound.
  reader.cancel();
  prefetch.join();
  EXPECT_LE(frames.load(), 12);
  auto after = reader.next();
  ASSERT_TRUE(after);
  EXPECT_FALSE(*after);
  reader.cancel();  // a second cancel does nothing
  EXPECT_FALSE(*reader.next());
}

}  // namespace
}  // namespace corvelin::video_io
