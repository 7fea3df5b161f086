#include "media/io/encode/encoded_movie_writer.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <thread>

#include "core/files/testing/scratch_home.h"
#include "media/io/encode/avcodec_session.h"
#include "media/io/encode/choosers.h"
#include "media/io/quicktime/movie.h"
#include "media/io/testing/test_pictures.h"

namespace corvelin::av {
namespace {

// A flat picture in two planes: 48 rows of luma, then 24 rows of interleaved chroma at the neutral
// 128. The shade wraps at 256, so the twentieth picture of the first test, 40 + 20 * 19 = 420, is
// drawn as 164.
DecodedFrame grey(int shade) {
  DecodedFrame frame;
  frame.width = 64;
  frame.height = 48;
  frame.planes.push_back(Plane{std::vector<std::uint8_t>(64 * 48, static_cast<std::uint8_t>(shade)), 64});
  frame.planes.push_back(Plane{std::vector<std::uint8_t>(64 * 24, 128), 64});
  return frame;
}

// The transform isn't the identity, so a movie that lost it would be noticed when read back. The
// frame rate stays unset, which leaves the writer's fallback of 30 unless a test sets one.
EncodedMovieSettings matte_settings() {
  EncodedMovieSettings settings;
  settings.width = 64;
  settings.height = 48;
  settings.max_key_frame_interval = 10;
  settings.quality = 0.6;
  settings.prioritize_speed = true;
  settings.colour = ColourTagNames::bt709();
  settings.transform = quicktime::TrackTransform{0, 1, -1, 0, 48, 0};
  settings.media_time_scale = 600;
  return settings;
}

Time at(double seconds) { return Time::from_seconds(seconds); }

std::string text_of(const Result<void, MediaError>& result) { return result ? "" : result.error().text(); }

TEST(EncodedMovieWriter, WritesPicturesWithGapDurationsAndDropsRepeatedTimes) {
  ScratchHome scratch("encoded-movie");
  const auto path = scratch.root() / "matte.mov";
  struct Case {
    VideoCodec codec;
    std::vector<double> times;  // a repeated time is dropped
    double end;
    std::optional<double> rate;
    std::vector<std::uint64_t> durations;  // in 1/600 s
  };
  // More pictures than the encoder may hold at once: each must come out before the seventh goes in.
  std::vector<double> twenty;
  for (int i = 0; i < 20; ++i) twenty.push_back(i / 30.0);
  // At 600 ticks a second, a gap of 1/30 s is 20 ticks and one of 0.1 s is 60. In the third case
  // the repeated 0.1 is dropped, leaving three samples, and the last runs from 0.2 to the end at
  // 0.5, which is 180 ticks.
  const Case cases[] = {
      {VideoCodec::hevc, twenty, 20 / 30.0, 30.0, std::vector<std::uint64_t>(20, 20)},
      {VideoCodec::h264, twenty, 20 / 30.0, 30.0, std::vector<std::uint64_t>(20, 20)},
      {VideoCodec::hevc, {0, 0.1, 0.1, 0.2}, 0.5, std::nullopt, {60, 60, 180}},
      {VideoCodec::h264, {0}, 0, std::nullopt, {20}},    // end at the picture: one frame at 30 fps
      {VideoCodec::pro_res422, {0.5}, 0.4, 25.0, {24}},  // end before it: one frame at 25 fps
      {VideoCodec::hevc_with_alpha, {0, 1.0 / 30}, 2.0 / 30, std::nullopt, {20, 20}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(word_of(c.codec));
    auto settings = matte_settings();
    settings.codec = c.codec;
    settings.expected_frame_rate = c.rate;
    // Each case reuses the path; `create` removes the movie of the case before.
    auto writer = EncodedMovieWriter::create(path, settings);
    ASSERT_TRUE(writer) << writer.error().text();
    for (std::size_t i = 0; i < c.times.size(); ++i)
      ASSERT_EQ(text_of((*writer)->append(grey(static_cast<int>(40 + 20 * i)), at(c.times[i]))), "");
    ASSERT_EQ(text_of((*writer)->finish(at(c.end))), "");
    // Destroys the writer, which invalidates its session, before the file is read back.
    writer->reset();

    const auto movie = quicktime::Movie::read(path);
    ASSERT_TRUE(movie);
    ASSERT_EQ(movie->tracks.size(), 1u);
    const auto& track = movie->tracks[0];
    EXPECT_EQ(track.media_timescale, 600u);
    // Comparing the whole list also checks the number of samples, so a repeated picture that
    // slipped in would show.
    EXPECT_EQ(track.samples.durations, c.durations);
    EXPECT_EQ(track.transform, (quicktime::TrackTransform{0, 1, -1, 0, 48, 0}));
    // Decodes the whole movie and discards the pictures. At this log level ffmpeg prints errors
    // alone, and they are sent to the captured output, so an empty string means it decoded without
    // complaint.
    EXPECT_EQ(mux::command_output(fmt::format("ffmpeg -v error -i '{}' -f null - 2>&1", path.string())), "");
    // The frame count comes first; the display matrix's side data may follow it.
    const auto frames = mux::command_output(fmt::format(
        "ffprobe -v error -count_frames -select_streams v -show_entries stream=nb_read_frames -of csv=p=0 '{}'",
        path.string()));
    // Keeps the leading digits, so output such as "20," followed by more text compares as "20".
    EXPECT_EQ(frames.substr(0, frames.find_first_not_of("0123456789")), std::to_string(c.durations.size()));
  }
}

// A moving diagonal ramp of any size; with `alpha`, BGRA whose right half is translucent.
DecodedFrame ramp(std::uint32_t width, std::uint32_t height, bool alpha, int index) {
  DecodedFrame frame;
  frame.width = width;
  frame.height = height;
  // Shades run from 16 to 215 and then start over: x + y = 199 in picture 0 gives 215, and 200
  // gives 16. Each later picture moves the pattern on by 8, so consecutive pictures differ.
  const auto shade = [&](std::size_t x, std::size_t y) {
    return static_cast<std::uint8_t>(16 + (x + y + 8 * index) % 200);
  };
  if (alpha) {
    frame.layout = PixelLayout::bgra;
    // Rows are packed without padding, four bytes a pixel, which the index arithmetic below relies
    // on.
    Plane plane{std::vector<std::uint8_t>(std::size_t{width} * height * 4), std::size_t{width} * 4};
    for (std::size_t y = 0; y < height; ++y)
      for (std::size_t x = 0; x < width; ++x) {
        std::uint8_t* p = plane.data.data() + (y * width + x) * 4;
        p[0] = p[1] = p[2] = shade(x, y);
        p[3] = x < width / 2 ? 255 : 96;
      }
    frame.planes.push_back(std::move(plane));
    return frame;
  }
  Plane luma{std::vector<std::uint8_t>(std::size_t{width} * height), width};
  for (std::size_t y = 0; y < height; ++y)
    for (std::size_t x = 0; x < width; ++x) luma.data[y * width + x] = shade(x, y);
  // Odd sizes round up, so the last column and row still have chroma. A width of 321 gives 161
  // pairs, or 322 bytes a row, and a height of 181 gives 91 rows.
  const std::size_t chroma_row = 2 * ((std::size_t{width} + 1) / 2);
  frame.planes.push_back(std::move(luma));
  frame.planes.push_back(Plane{std::vector<std::uint8_t>(chroma_row * ((height + 1) / 2), 128), chroma_row});
  return frame;
}

// Writes `count` pictures at 30 fps with the in-process session at a fixed thread count; "" or the failure.
std::string write_movie(const std::filesystem::path& path, EncodedMovieSettings settings, int threads, int count) {
  // Goes to `AvcodecSession` directly, because `encoder_session` has no parameter for a thread
  // count. This also leaves `portable_encoder_switch` without effect here.
  const SessionFactory pinned = [threads](
                                    const EncoderSettings& compression,
                                    OutputCallback output) -> Result<std::unique_ptr<EncoderSession>, EncodeStatus> {
    auto session = AvcodecSession::create(compression, std::move(output), threads);
    if (!session) return unexpected(session.error());
    return std::unique_ptr<EncoderSession>(std::move(*session));
  };
  auto writer = EncodedMovieWriter::create(path, settings, pinned);
  if (!writer) return writer.error().text();
  // ProRes 4444 is the one codec here that gets BGRA pictures with alpha; the others get the
  // two-plane form.
  const bool alpha = settings.codec == VideoCodec::pro_res4444;
  for (int i = 0; i < count; ++i) {
    if (auto appended = (*writer)->append(ramp(settings.width, settings.height, alpha, i), at(i / 30.0)); !appended)
      return appended.error().text();
  }
  // The end is one interval after the last picture, so that picture lasts 1/30 s like the rest.
  return text_of((*writer)->finish(at(count / 30.0)));
}

// More pictures than the writer lets into the encoder at once, for every ProRes the session makes, at two
// sizes (one odd) and with one thread or eight. A run that hangs is left behind and fails the test.
TEST(EncodedMovieWriter, ProResFinishesAtAnyThreadCount) {
  ScratchHome scratch("encoded-movie-prores");
  struct Size {
    std::uint32_t width, height;
  };
  for (const VideoCodec codec : {VideoCodec::pro_res422, VideoCodec::pro_res422_hq, VideoCodec::pro_res4444}) {
    for (const Size size : {Size{128, 96}, Size{321, 181}}) {
      for (const int threads : {1, 8}) {
        const std::string name = fmt::format("{} {}x{}, {} threads", word_of(codec), size.width, size.height, threads);
        SCOPED_TRACE(name);
        auto settings = matte_settings();
        settings.codec = codec;
        settings.width = size.width;
        settings.height = size.height;
        settings.expected_frame_rate = 30;
        // The name holds the codec, width and thread count, so a run left behind can't write into
        // the file of a later one.
        const auto path = scratch.root() / fmt::format("{}-{}-{}.mov", word_of(codec), size.width, threads);
        // Everything is captured by value, because a detached run may outlast this loop iteration
        // and its variables. A packaged task is used since its future doesn't wait when destroyed,
        // whereas one from `std::async` would block on a hung run.
        std::packaged_task<std::string()> run([=] { return write_movie(path, settings, threads, 30); });
        std::future<std::string> written = run.get_future();
        std::thread(std::move(run)).detach();
        if (written.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
          ADD_FAILURE() << name << " still encoding after 30 seconds";
          // Moves on without calling `get`, which would wait for the hung run.
          continue;
        }
        ASSERT_EQ(written.get(), "");
        const auto frames = mux::command_output(fmt::format(
            "ffprobe -v error -count_frames -select_streams v -show_entries stream=nb_read_frames -of csv=p=0 '{}'",
            path.string()));
        EXPECT_EQ(frames.substr(0, frames.find_first_not_of("0123456789")), "30");
      }
    }
  }
}

// Rec. 709 asked for is Rec. 709 in the movie, whatever the codec: in the sample description's `colr` box and
// in the pictures themselves, as a decoder reports them.
TEST(EncodedMovieWriter, ColourTagsReachEveryCodec) {
  ScratchHome scratch("encoded-movie-colour");
  const auto path = scratch.root() / "tagged.mov";
  for (const VideoCodec codec : {VideoCodec::h264, VideoCodec::hevc, VideoCodec::pro_res422, VideoCodec::pro_res422_hq,
                                 VideoCodec::pro_res4444}) {
    SCOPED_TRACE(word_of(codec));
    auto settings = matte_settings();
    settings.codec = codec;
    settings.expected_frame_rate = 30;
    // Three pictures are enough, as the tags are read from the sample description and the first
    // picture.
    ASSERT_EQ(write_movie(path, settings, 1, 3), "");

    const auto movie = quicktime::Movie::read(path);
    ASSERT_TRUE(movie);
    ASSERT_EQ(movie->tracks.size(), 1u);
    ASSERT_EQ(movie->tracks[0].descriptions.size(), 1u);
    const std::vector<std::uint8_t>& entry = movie->tracks[0].descriptions[0].body;
    // The box type, the `nclc` kind, then primaries, transfer and matrix as big-endian 16-bit
    // numbers, each 1 for Rec. 709. The size field in front of the type is left out of the search.
    const std::vector<std::uint8_t> colr = {'c', 'o', 'l', 'r', 'n', 'c', 'l', 'c', 0, 1, 0, 1, 0, 1};
    EXPECT_NE(std::search(entry.begin(), entry.end(), colr.begin(), colr.end()), entry.end());

    // The first picture's tags, on its first line before any empty fields.
    std::string tags =
        mux::command_output(fmt::format("ffprobe -v error -select_streams v -read_intervals '%+#1' -show_entries "
                                        "frame=color_primaries,color_transfer,color_space -of csv=p=0 '{}'",
                                        path.string()));
    // Cuts to the first line, then strips trailing commas: "bt709,bt709,bt709,," becomes
    // "bt709,bt709,bt709".
    tags = tags.substr(0, tags.find('\n'));
    tags = tags.substr(0, tags.find_last_not_of(',') + 1);
    EXPECT_EQ(tags, "bt709,bt709,bt709");
  }
}

// With no picture held, `finish` skips encoding and drains an idle session. No sample ever started
// the movie writer, which is what yields the message.
TEST(EncodedMovieWriter, FinishingWithoutPicturesFails) {
  ScratchHome scratch("encoded-movie-empty");
  auto writer = EncodedMovieWriter::create(scratch.root() / "matte.mov", matte_settings());
  ASSERT_TRUE(writer);
  EXPECT_EQ(text_of((*writer)->finish(at(1))), "No frames to write");
}

// Passes pictures to a real session, answering the second one with an encoder failure instead.
class FailingSecond final : public EncoderSession {
 public:
  FailingSecond(std::unique_ptr<EncoderSession> inner, OutputCallback output)
      : inner_(std::move(inner)), output_(std::move(output)) {}
  Result<void, EncodeStatus> encode_frame(const DecodedFrame& frame, Time presentation, Time duration) override {
    // The callback runs on the caller's thread inside this call, and success is returned, so the
    // failure reaches the writer through the callback alone. That callback also gives back the
    // picture's place; reporting an error here as well would give it back twice.
    if (++frames_ == 2) {
      (*output_)(EncoderFailed{kEncoderNotAvailableNow});
      return {};
    }
    return inner_->encode_frame(frame, presentation, duration);
  }
  void complete_frames() override {
    ++completions;
    inner_->complete_frames();
  }
  void invalidate() override { inner_->invalidate(); }
  void force_key_frame() override {}
  std::optional<bool> uses_hardware() override { return false; }
  std::optional<std::string> encoder_name() override { return std::nullopt; }
  // The writer under test hands over pictures through `encode_frame`, so pixel buffers are simply
  // refused.
  Result<void, EncodeStatus> encode_pixel_buffer(const platform::PixelBuffer&, Time, Time) override {
    return unexpected(kInvalidParameter);
  }

  // Static because the writer owns the session and the test has no way to reach the instance.
  static inline int completions = 0;

 private:
  std::unique_ptr<EncoderSession> inner_;
  OutputCallback output_;
  int frames_ = 0;
};

TEST(EncodedMovieWriter, AnEncoderFailureSurfacesOnTheNextCallAndAfterDraining) {
  ScratchHome scratch("encoded-movie-failure");
  const SessionFactory failing = [](const EncoderSettings& settings,
                                    OutputCallback output) -> Result<std::unique_ptr<EncoderSession>, EncodeStatus> {
    // The callback is shared, not handed over: the inner session answers the pictures passed on to
    // it, and the wrapper answers the second one itself.
    auto inner = encoder_session(settings, output);
    if (!inner) return unexpected(inner.error());
    return std::unique_ptr<EncoderSession>(new FailingSecond(std::move(*inner), std::move(output)));
  };
  auto writer = EncodedMovieWriter::create(scratch.root() / "matte.mov", matte_settings(), failing);
  ASSERT_TRUE(writer);
  auto& w = **writer;
  EXPECT_EQ(text_of(w.append(grey(10), at(0))), "");
  EXPECT_EQ(text_of(w.append(grey(20), at(0.1))), "");  // encodes the first
  EXPECT_EQ(text_of(w.append(grey(30), at(0.2))), "");  // encodes the second, which fails on the encoder's side
  const std::string dropped = "The encoder dropped a frame (-12915)";
  // `check` stops this call before anything is encoded, so the picture at 0.2 stays held and the
  // one at 0.3 is not taken.
  EXPECT_EQ(text_of(w.append(grey(40), at(0.3))), dropped);
  // The count is shared by all instances, so it starts from zero for the call that follows.
  FailingSecond::completions = 0;
  // The held picture still goes to the encoder, its sample is skipped because a failure is
  // recorded, and the session is drained once before that failure is returned.
  EXPECT_EQ(text_of(w.finish(at(0.4))), dropped);
  EXPECT_EQ(FailingSecond::completions, 1);
  ASSERT_TRUE(w.check());
  // Returning the failure doesn't clear it, so it is still there after two calls have reported it.
  EXPECT_EQ(w.check()->text(), dropped);
}

TEST(EncodedMovieWriter, EncoderThatDoesNotStartIsASentence) {
  ScratchHome scratch("encoded-movie-start");
  // Refuses before a session exists, so `create` returns the error without making a writer. The
  // number in the sentence is the status as the factory gave it.
  const SessionFactory refusing = [](const EncoderSettings&,
                                     OutputCallback) -> Result<std::unique_ptr<EncoderSession>, EncodeStatus> {
    return unexpected(kNoEncoder);
  };
  auto writer = EncodedMovieWriter::create(scratch.root() / "matte.mov", matte_settings(), refusing);
  ASSERT_FALSE(writer);
  EXPECT_EQ(writer.error().text(), "The video encoder couldn't start (-12908)");
}

}  // namespace
}  // namespace corvelin::av
