/*
 * Writes real matte movies into a scratch folder and reads them back three ways: through the
 * QuickTime parser for transform, time scale and sample durations, through ffprobe for codec and
 * frame count, and through the frame reader for times and pixels. The first test takes its source
 * shape from a movie it encodes itself, the second from a shape filled in by hand. Both use
 * uniform grey pictures made by matte_picture(), so a single pixel is enough to check a level.
 */
#include "media/analysis/matte/matte_writer.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cstdlib>

extern "C" {
#include <libavutil/frame.h>
}

#include "core/files/testing/scratch_home.h"
#include "media/analysis/matte/matte_blender.h"
#include "media/io/decode/video_frame_reader.h"
#include "media/io/frames/pixel_pool.h"
#include "media/io/quicktime/movie.h"
#include "media/io/testing/test_pictures.h"

namespace corvelin {
namespace {

namespace fs = std::filesystem;
using av::mux::command_output;

const av::quicktime::TrackTransform kPortrait{0, 1, -1, 0, 48, 0};  // a quarter turn, as a phone held upright

// A grey matte of width × height in a pool's NV12 frame, as a matting worker hands it to the writer.
DecodedFrame matte_picture(const encode::PixelPool& pool, std::uint8_t level, double seconds) {
  const std::vector<std::uint8_t> matte(static_cast<std::size_t>(pool.width()) * pool.height(), level);
  av::libav::Frame frame = pool.frame();
  EXPECT_TRUE(frame);
  EXPECT_TRUE(MatteBlender::copy(matte, static_cast<std::uint32_t>(pool.width()),
                                 static_cast<std::uint32_t>(pool.height()), *frame));
  std::optional<DecodedFrame> picture = av::platform::PixelBuffer(std::move(frame), seconds).decoded();
  EXPECT_TRUE(picture);
  // An ASSERT can't be used in a function that returns a value, so a failed conversion is reported
  // by the EXPECT above and an empty frame is handed on.
  return picture.value_or(DecodedFrame{});
}

// Counts frames by decoding them (-count_frames), so nb_read_frames is what really decodes and not
// what the container claims. It needs ffprobe on the machine that runs the test.
std::string probe(const fs::path& movie, const std::string& entries) {
  return command_output(
      fmt::format("ffprobe -v error -count_frames -select_streams v -show_entries stream={} "
                  "-of default=noprint_wrappers=1 '{}'",
                  entries, movie.string()));
}

// A portrait source of six frames written in a time scale of its own; its matte movie at another size plays
// turned and timed like it, and reads back through the own reader as Rec. 709 grey.
TEST(MatteWriter, MatteMovieKeepsTheSourcesTurnTimesAndTimeScale) {
  ScratchHome scratch("matte-writer");
  const fs::path source = scratch.root() / "source.mov";
  {
    // This block ends the source writer's life before the reader opens the file.
    av::EncodedMovieSettings settings;
    settings.width = 64;
    settings.height = 48;
    settings.codec = av::VideoCodec::h264;
    settings.expected_frame_rate = 30;
    // The shift of 48 in this transform equals the source's height. The matte is only 24 high, yet
    // its movie is expected to carry the same transform unscaled.
    settings.transform = kPortrait;
    // At 30 frames a second each frame lasts 15360 / 30 = 512 ticks, a whole number, so the
    // durations below can be compared exactly.
    settings.media_time_scale = 15360;
    const auto pool = encode::make_pool(64, 48, PixelLayout::video_range_420);
    auto writer = av::EncodedMovieWriter::create(source, settings);
    ASSERT_TRUE(writer) << writer.error().text();
    for (int i = 0; i < 6; ++i)
      ASSERT_TRUE((*writer)->append(matte_picture(*pool, 100, i / 30.0), Time::from_seconds(i / 30.0)));
    ASSERT_TRUE((*writer)->finish(Time::from_seconds(6 / 30.0)));
  }

  auto reader = video_io::VideoFrameReader::open(source, std::nullopt, false);
  ASSERT_TRUE(reader) << debug_text(reader.error());
  ASSERT_EQ((*reader)->shape().transform, kPortrait);
  auto writer = matte_writer::make_writer(**reader, 32, 24, scratch.root());
  ASSERT_TRUE(writer) << writer.error().text();
  const auto pool = encode::make_pool(32, 24, PixelLayout::video_range_420);
  std::vector<Time> times;
  while (true) {
    auto frame = (*reader)->next();
    // The outer result is false on a read error; an empty optional inside it is the normal end of
    // the stream.
    ASSERT_TRUE(frame);
    if (!*frame) break;
    times.push_back((*frame)->time);
    ASSERT_TRUE((*writer)->append(matte_picture(*pool, 200, (*frame)->time.seconds()), (*frame)->time));
  }
  ASSERT_EQ(times.size(), 6u);
  // The last frame has no successor to end it, so its duration comes from the source's end: 6/30 s
  // less 5/30 s is again 512 ticks.
  ASSERT_TRUE((*writer)->finish((*reader)->shape().end));
  writer->reset();

  const fs::path matte = scratch.root() / "matte.mov";
  const auto movie = av::quicktime::Movie::read(matte);
  ASSERT_TRUE(movie);
  ASSERT_EQ(movie->tracks.size(), 1u);
  EXPECT_EQ(movie->tracks[0].transform, kPortrait);
  EXPECT_EQ(movie->tracks[0].media_timescale, 15360u);
  EXPECT_EQ(movie->tracks[0].samples.durations, std::vector<std::uint64_t>(6, 512));
  EXPECT_EQ(probe(matte, "codec_name,width,height,nb_read_frames"),
            "codec_name=hevc\nwidth=32\nheight=24\nnb_read_frames=6\n");

  auto back = video_io::VideoFrameReader::open(matte, std::nullopt, false);
  ASSERT_TRUE(back) << debug_text(back.error());
  EXPECT_EQ((*back)->shape().color_tags.names, av::ColourTagNames::bt709());
  EXPECT_EQ((*back)->shape().transform, kPortrait);
  for (const Time time : times) {
    auto frame = (*back)->next();
    ASSERT_TRUE(frame && *frame);
    EXPECT_EQ((*frame)->time, time);
    const std::optional<DecodedFrame> picture = (*frame)->buffer->decoded();
    ASSERT_TRUE(picture);
    // HEVC is lossy, so the level may drift a little from the 200 written.
    EXPECT_NEAR(picture->planes[0].data[0], 200, 3);
    EXPECT_EQ(picture->matrix, 0);
  }
}

// A source whose frame rate is not known: no expected rate, and still one matte frame per source frame at the
// source's times. A source without a time scale keeps the writer's.
TEST(MatteWriter, UnknownFrameRateKeepsTheSourceTimes) {
  video_io::VideoTrackShape shape;
  shape.frame_rate = 0;
  shape.time_scale = 0;
  EXPECT_EQ(matte_writer::settings(shape, 32, 24).expected_frame_rate, std::nullopt);
  EXPECT_EQ(matte_writer::settings(shape, 32, 24).media_time_scale, 600u);
  shape.frame_rate = 29.97F;
  // The expected value is the float widened to double, as settings() does it; the double literal
  // 29.97 is a slightly different number and would not compare equal.
  EXPECT_EQ(matte_writer::settings(shape, 32, 24).expected_frame_rate, double{29.97F});

  ScratchHome scratch("matte-writer-rate");
  shape.frame_rate = 0;
  shape.time_scale = 600;
  auto writer = matte_writer::make_writer(shape, 32, 24, scratch.root());
  ASSERT_TRUE(writer) << writer.error().text();
  const auto pool = encode::make_pool(32, 24, PixelLayout::video_range_420);
  // The gaps are uneven on purpose: a writer that spaced frames by a nominal rate could not give
  // the durations checked below.
  for (const double t : {0.0, 0.1, 0.25, 0.3})
    ASSERT_TRUE((*writer)->append(matte_picture(*pool, 255, t), Time::from_seconds(t)));
  ASSERT_TRUE((*writer)->finish(Time::from_seconds(0.4)));
  writer->reset();

  const auto movie = av::quicktime::Movie::read(scratch.root() / "matte.mov");
  ASSERT_TRUE(movie);
  ASSERT_EQ(movie->tracks.size(), 1u);
  // In 600 ticks a second the gaps of 0.1, 0.15 and 0.05 s are 60, 90 and 30; the last frame runs
  // from 0.3 to the end at 0.4, which is 60.
  EXPECT_EQ(movie->tracks[0].samples.durations, (std::vector<std::uint64_t>{60, 90, 30, 60}));
  EXPECT_EQ(probe(scratch.root() / "matte.mov", "nb_read_frames"), "nb_read_frames=4\n");
}

}  // namespace
}  // namespace corvelin
