/*
 * Runs the movie writer from end to end and checks what comes out. In the decoding tests painted
 * pictures go through the real encoder into a scratch folder, and outside commands then read the
 * movie, so those tests skip or fail without ffmpeg. The others read the glass box file, provoke
 * errors in the source, count threads around a cancelled run, or swap in a fake encoder and
 * writer. The settings test checks numbers without writing a movie.
 */
#include "media/graphics_cache/graphic_movie.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <fmt/format.h>

#include "core/json/parse.h"
#include "media/graphics_cache/painted_renderer_test_support.h"
#include "media/io/testing/scratch_folder_test_support.h"

namespace corvelin::graphics_cache {
namespace {

namespace fs = std::filesystem;
using corvelin::testing_support::ScratchFolder;
using painted::kFrame24;
using painted::PaintedRenderer;

// Collects standard output alone; a command that can't be started gives an empty string, which
// then fails the caller's size or parse check.
std::string output_of(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    ::pclose(pipe);
  }
  return out;
}

bool have_ffmpeg() { return std::system("ffprobe -version > /dev/null 2>&1") == 0; }

std::string contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Codec and glass boxes keep their defaults, so a test gets ProRes 4444 and no box file unless it
// sets them.
MovieSpec spec_of(std::uint32_t width, std::uint32_t height, std::int64_t frames) {
  MovieSpec spec;
  spec.width = width;
  spec.height = height;
  spec.frame_duration = kFrame24;
  spec.frames = frames;
  return spec;
}

// The sizes are captured by value, since the returned function outlives this call.
FrameSource pattern_source(std::uint32_t width, std::uint32_t height) {
  return [=](std::int64_t i) -> graphics::DrawnFrame { return std::optional(painted::pattern(width, height, i)); };
}

// The movie's frames decoded to straight RGBA by the ffmpeg command.
std::string decoded_rgba(const fs::path& movie) {
  return output_of(fmt::format("ffmpeg -v error -i '{}' -f rawvideo -pix_fmt rgba - 2>/dev/null", movie.string()));
}

// On Linux this folder has one entry per thread of the process.
int task_count() {
  int n = 0;
  for ([[maybe_unused]] const auto& task : fs::directory_iterator("/proc/self/task")) ++n;
  return n;
}

// A macro and not a function, because FAIL and GTEST_SKIP return from the function they stand in,
// which must be the test itself. With CI set, missing tools fail the test, so a build machine
// can't pass by skipping.
#define REQUIRE_FFMPEG()                                                           \
  do {                                                                             \
    if (!have_ffmpeg()) {                                                          \
      if (std::getenv("CI") != nullptr) FAIL() << "ffmpeg and ffprobe are needed"; \
      GTEST_SKIP() << "no ffmpeg";                                                 \
    }                                                                              \
  } while (false)

TEST(GraphicMovie, WritesProRes4444WithAlphaThatDecodesToTheDrawnFrames) {
  REQUIRE_FFMPEG();
  const ScratchFolder folder("graphic-movie");
  const fs::path movie = folder / "frames.mov";
  constexpr std::uint32_t w = 32, h = 16;
  std::vector<std::int64_t> progress;
  // Progress is called on this thread, once per frame before it is encoded, so the vector needs no
  // lock and the last count is 4, not 5.
  const auto made = write_frame_movie(
      spec_of(w, h, 5), 3, [] { return false; },
      [&](std::int64_t done, std::int64_t total) {
        EXPECT_EQ(total, 5);
        progress.push_back(done);
      },
      movie, pattern_source(w, h));
  ASSERT_TRUE(made) << made.error();
  EXPECT_EQ(made->frames, 5u);
  EXPECT_EQ(made->bytes, 0u);
  EXPECT_EQ(progress, (std::vector<std::int64_t>{0, 1, 2, 3, 4}));
  EXPECT_FALSE(fs::exists(folder / "glass.json"));

  const auto probe = parse(output_of(
      fmt::format("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                  "stream=codec_name,profile,pix_fmt,width,height,nb_read_frames:format=duration -of json '{}'",
                  movie.string())));
  ASSERT_TRUE(probe && probe->is_object());
  const Json& stream = (*probe->as_object()->find("streams")->as_array())[0];
  const Object& s = *stream.as_object();
  EXPECT_EQ(*s.find("codec_name")->as_string(), "prores");
  EXPECT_EQ(*s.find("profile")->as_string(), "4444");
  // Just the start is compared, which leaves the bit depth open.
  EXPECT_TRUE(s.find("pix_fmt")->as_string()->view().starts_with("yuva444p")) << *s.find("pix_fmt")->as_string();
  EXPECT_EQ(s.find("width")->as_num()->as_i64(), w);
  EXPECT_EQ(s.find("height")->as_num()->as_i64(), h);
  EXPECT_EQ(*s.find("nb_read_frames")->as_string(), "5");
  const std::string duration = *probe->as_object()->find("format")->as_object()->find("duration")->as_string();
  EXPECT_NEAR(std::stod(duration), 5.0 / 24.0, 1e-3);

  const std::string rgba = decoded_rgba(movie);
  ASSERT_EQ(rgba.size(), std::size_t{w} * h * 4 * 5);
  int worst = 0;
  for (std::int64_t i = 0; i < 5; ++i) {
    const text::Bitmap drawn = painted::pattern(w, h, i);
    for (std::size_t b = 0; b < drawn.data.size(); ++b) {
      // Where char is signed, a byte of 255 would read as -1 without the cast and spoil the
      // difference. In the check below, b - b % 4 + 3 is the alpha byte of the pixel holding byte
      // b: for b = 6 it is 7. Alpha itself is compared even in clear pixels.
      const int got = static_cast<unsigned char>(rgba[static_cast<std::size_t>(i) * drawn.data.size() + b]);
      // Colour of fully transparent pixels carries no picture.
      if (drawn.data[b - b % 4 + 3] == 0 && b % 4 != 3) continue;
      worst = std::max(worst, std::abs(got - drawn.data[b]));
    }
  }
  // ProRes is lossy and stores YUV here, so values may be off by a little; 4 out of 255 is the
  // allowance per channel.
  EXPECT_LE(worst, 4);
}

TEST(GraphicMovie, WrongSizesAndMissingPicturesBecomeTransparentFrames) {
  REQUIRE_FFMPEG();
  const ScratchFolder folder("graphic-movie-transparent");
  constexpr std::uint32_t w = 16, h = 8;
  const FrameSource source = [](std::int64_t i) -> graphics::DrawnFrame {
    // Two columns too wide, so the whole picture is dropped rather than cropped; frame 1 has no
    // bitmap at all.
    if (i == 0) return std::optional(painted::pattern(w + 2, h, i));
    return std::optional<text::Bitmap>{};
  };
  // Zero threads is raised to one, and the null callbacks are skipped.
  const auto made = write_frame_movie(spec_of(w, h, 2), 0, nullptr, nullptr, folder / "frames.mov", source);
  ASSERT_TRUE(made) << made.error();
  const std::string rgba = decoded_rgba(folder / "frames.mov");
  ASSERT_EQ(rgba.size(), std::size_t{w} * h * 4 * 2);
  for (std::size_t b = 3; b < rgba.size(); b += 4) ASSERT_EQ(rgba[b], 0) << b;
}

TEST(GraphicMovie, GlassBoxesOfTheMaskHalf) {
  const ScratchFolder folder("graphic-movie-glass");
  constexpr std::uint32_t w = 16, h = 12;
  const FrameSource source = [](std::int64_t i) -> graphics::DrawnFrame {
    text::Bitmap b;
    b.width = w;
    b.height = h;
    b.data.assign(std::size_t{w} * h * 4, 0);
    b.data[3] = 255;  // the picture half never counts
    // Row 6 starts the mask half, so this pixel in row 9 is row 3 of the mask.
    if (i == 1) b.data[(std::size_t{h / 2 + 3} * w + 10) * 4 + 3] = 255;
    if (i == 2) {
      // Alpha 1 is enough to count. The corners are column 2, row 0 and column 15, row 5 of the
      // mask, and both ends are included: 15 - 2 + 1 = 14 wide, 5 - 0 + 1 = 6 high.
      b.data[(std::size_t{h / 2} * w + 2) * 4 + 3] = 1;
      b.data[(std::size_t{h - 1} * w + 15) * 4 + 3] = 1;
    }
    return std::optional(std::move(b));
  };
  MovieSpec spec = spec_of(w, h, 3);
  spec.glass_boxes = true;
  const auto made = write_frame_movie(spec, 2, nullptr, nullptr, folder / "frames.mov", source);
  ASSERT_TRUE(made) << made.error();
  // Frame 0 has nothing in its mask half and is written as null, keeping one entry per frame.
  EXPECT_EQ(contents(folder / "glass.json"), "[null,[10,3,1,1],[2,0,14,6]]\n");
}

TEST(GraphicMovie, Failures) {
  const ScratchFolder folder("graphic-movie-failures");
  constexpr std::uint32_t w = 16, h = 8;
  // With no frames the muxer, still without a first sample, finds finished set and 0 sent equal to
  // 0 received.
  EXPECT_EQ(write_frame_movie(spec_of(w, h, 0), 1, nullptr, nullptr, folder / "none.mov", pattern_source(w, h)).error(),
            "no frames encoded");

  // Frames 0 and 1 go to the encoder before the calling thread meets the error at index 2; frames
  // already drawn beyond it are discarded.
  const FrameSource failing = [](std::int64_t i) -> graphics::DrawnFrame {
    if (i == 2) return unexpected(std::string("drawing frame 2 failed"));
    return std::optional(painted::pattern(w, h, i));
  };
  EXPECT_EQ(write_frame_movie(spec_of(w, h, 6), 2, nullptr, nullptr, folder / "fails.mov", failing).error(),
            "drawing frame 2 failed");

  // The exception is caught on the drawing thread and travels as an ordinary error holding its
  // what() text.
  const FrameSource throwing = [](std::int64_t i) -> graphics::DrawnFrame {
    if (i == 1) throw std::runtime_error("the pattern broke");
    return std::optional(painted::pattern(w, h, i));
  };
  EXPECT_EQ(write_frame_movie(spec_of(w, h, 4), 2, nullptr, nullptr, folder / "throws.mov", throwing).error(),
            "the pattern broke");
}

TEST(GraphicMovie, CancelMidWriteLeavesNoThread) {
  const ScratchFolder folder("graphic-movie-cancel");
  constexpr std::uint32_t w = 16, h = 8;
  // Taken before the run, so that a drawer or muxer left behind would show as a higher count.
  const int before = task_count();
  std::atomic<int> drawn{0};
  const FrameSource slow = [&](std::int64_t i) -> graphics::DrawnFrame {
    ++drawn;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return std::optional(painted::pattern(w, h, i));
  };
  std::atomic<int> asked{0};
  // The sixth question answers yes, so 5 frames are taken first. At 5 ms a picture, ten million
  // would take hours even on 4 threads, so an early return shows that cancelling works.
  const auto made = write_frame_movie(
      spec_of(w, h, 10'000'000), 4, [&] { return ++asked > 5; }, nullptr, folder / "frames.mov", slow);
  EXPECT_EQ(made.error(), "cancelled");
  // After 5 frames the window of 4 + 2 ends at frame 10, which makes 11 pictures at the most; the
  // last 4 are slack.
  EXPECT_LE(drawn.load(), 5 + 4 + 2 + 4);  // never more than the look-ahead past the last encoded frame
  EXPECT_EQ(task_count(), before);
}

// An encoder that fails the second frame through its output, and a writer that refuses its track.
class FailingSecondFrame final : public av::EncoderSession {
 public:
  explicit FailingSecondFrame(av::OutputCallback output) : output_(std::move(output)) {}
  Result<void, av::EncodeStatus> encode_frame(const DecodedFrame&, Time presentation, Time duration) override {
    // Answers inside the call, on the caller's thread, and still returns success, so the failure
    // can be seen through the output alone.
    if (count_++ == 1) {
      (*output_)(av::EncoderFailed{-5});
    } else {
      (*output_)(av::EncodedSample(av::SampleParts{{1, 2, 3}, presentation, presentation, duration, true}, nullptr));
    }
    return {};
  }
  void complete_frames() override {}
  void invalidate() override {}
  void force_key_frame() override {}
  std::optional<bool> uses_hardware() override { return false; }
  std::optional<std::string> encoder_name() override { return "failing"; }
  Result<void, av::EncodeStatus> encode_pixel_buffer(const av::platform::PixelBuffer&, Time, Time) override {
    return unexpected(av::EncodeStatus{-1});
  }

 private:
  av::OutputCallback output_;
  int count_ = 0;
};

class RefusingWriter final : public av::MovieWriter {
 public:
  void set_optimize_for_network_use(bool) override {}
  void set_fragment_interval(std::optional<Time>) override {}
  void set_real_time(bool) override {}
  bool abandon() override { return true; }
  // The muxer gives up with the error text below as soon as the first sample brings it here.
  bool add_video(const av::EncodedFormat&, std::optional<std::int32_t>,
                 std::optional<av::quicktime::TrackTransform>) override {
    return false;
  }
  bool add_audio(const av::AudioTrackSettings&) override { return false; }
  bool start_writing() override { return false; }
  void start_session(Time) override {}
  bool is_ready_for_more_media_data(av::TrackKind) override { return false; }
  bool append_video(av::EncodedSample) override { return false; }
  bool append_audio(std::span<const float>, Time) override { return false; }
  void mark_as_finished(av::TrackKind) override {}
  av::WriterStatus status() override { return av::WriterStatus::failed; }
  std::optional<std::string> error() override { return "the disk is full"; }
  void cancel_writing() override {}
  void end_session(Time) override {}
  void finish_writing() override {}
};

TEST(GraphicMovie, TheEncodersErrorWinsOverTheMuxers) {
  const ScratchFolder folder("graphic-movie-seams");
  MovieSeams seams;
  seams.encoder = [](const av::EncoderSettings&,
                     av::OutputCallback output) -> Result<std::unique_ptr<av::EncoderSession>, av::EncodeStatus> {
    return std::unique_ptr<av::EncoderSession>(std::make_unique<FailingSecondFrame>(std::move(output)));
  };
  seams.writer = [](const fs::path&) -> Result<std::unique_ptr<av::MovieWriter>, std::string> {
    return std::unique_ptr<av::MovieWriter>(std::make_unique<RefusingWriter>());
  };
  // Both sides fail: the muxer at the track, the encoder at frame 1. The calling thread finds the
  // shared encoder error after that frame, and its failure is answered before the muxer's result
  // is read.
  const auto made =
      write_frame_movie(spec_of(16, 8, 4), 1, nullptr, nullptr, folder / "frames.mov", pattern_source(16, 8), seams);
  EXPECT_EQ(made.error(), "encoding a frame failed (-5)");

  seams.encoder = [](const av::EncoderSettings&,
                     av::OutputCallback) -> Result<std::unique_ptr<av::EncoderSession>, av::EncodeStatus> {
    return unexpected(av::EncodeStatus{-12908});
  };
  EXPECT_EQ(
      write_frame_movie(spec_of(16, 8, 4), 1, nullptr, nullptr, folder / "x.mov", pattern_source(16, 8), seams).error(),
      "no encoder for the graphics cache (-12908)");
}

TEST(GraphicMovie, EncoderSettings) {
  struct Case {
    std::int64_t frame_duration;
    av::VideoCodec codec;
    double fps;
    std::optional<std::int64_t> key_interval;
  };
  // The key interval is half the rate, rounded: 12.5 becomes 13. A zero duration is held at a
  // millionth of a second, giving a rate of 1,000,000. ProRes leaves the interval unset.
  const Case cases[] = {
      {705'600'000 / 30, av::VideoCodec::hevc_with_alpha, 30, 15},
      {705'600'000 / 25, av::VideoCodec::hevc_with_alpha, 25, 13},
      {0, av::VideoCodec::hevc_with_alpha, 1'000'000, 500'000},
      {705'600'000 / 30, av::VideoCodec::pro_res4444, 30, std::nullopt},
  };
  for (const Case& c : cases) {
    MovieSpec spec = spec_of(8, 4, 1);
    spec.frame_duration = c.frame_duration;
    spec.codec = c.codec;
    const av::EncoderSettings s = encoder_settings(spec);
    EXPECT_NEAR(*s.expected_frame_rate, c.fps, 1e-6) << c.frame_duration;
    EXPECT_EQ(s.max_key_frame_interval, c.key_interval) << c.frame_duration;
    EXPECT_EQ(s.codec, c.codec);
    EXPECT_FALSE(s.real_time);
    EXPECT_EQ(s.colour, av::ColourTagNames::bt709());
    // Reordering and quality are set for HEVC alone, so the ProRes case expects them unset.
    const bool hevc = c.codec == av::VideoCodec::hevc_with_alpha;
    EXPECT_EQ(s.allow_frame_reordering, hevc ? std::optional(false) : std::nullopt);
    EXPECT_EQ(s.quality, hevc ? std::optional(0.9) : std::nullopt);
  }
}

}  // namespace
}  // namespace corvelin::graphics_cache
