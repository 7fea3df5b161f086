#include "media/io/encode/encoded_movie_writer.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "core/files/testing/scratch_home.h"
#include "media/io/encode/choosers.h"
#include "media/io/quicktime/movie.h"
#include "media/io/testing/test_pictures.h"

namespace corvelin::av {
namespace {

DecodedFrame grey(int shade) {
  DecodedFrame frame;
  frame.width = 64;
  frame.height = 48;
  frame.planes.push_back(Plane{std::vector<std::uint8_t>(64 * 48, static_cast<std::uint8_t>(shade)), 64});
  frame.planes.push_back(Plane{std::vector<std::uint8_t>(64 * 24, 128), 64});
  return frame;
}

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
    auto writer = EncodedMovieWriter::create(path, settings);
    ASSERT_TRUE(writer) << writer.error().text();
    for (std::size_t i = 0; i < c.times.size(); ++i)
      ASSERT_EQ(text_of((*writer)->append(grey(static_cast<int>(40 + 20 * i)), at(c.times[i]))), "");
    ASSERT_EQ(text_of((*writer)->finish(at(c.end))), "");
    writer->reset();

    const auto movie = quicktime::Movie::read(path);
    ASSERT_TRUE(movie);
    ASSERT_EQ(movie->tracks.size(), 1u);
    const auto& track = movie->tracks[0];
    EXPECT_EQ(track.media_timescale, 600u);
    EXPECT_EQ(track.samples.durations, c.durations);
    EXPECT_EQ(track.transform, (quicktime::TrackTransform{0, 1, -1, 0, 48, 0}));
    EXPECT_EQ(mux::command_output(fmt::format("ffmpeg -v error -i '{}' -f null - 2>&1", path.string())), "");
    // The frame count comes first; the display matrix's side data may follow it.
    const auto frames = mux::command_output(fmt::format(
        "ffprobe -v error -count_frames -select_streams v -show_entries stream=nb_read_frames -of csv=p=0 '{}'",
        path.string()));
    EXPECT_EQ(frames.substr(0, frames.find_first_not_of("0123456789")), std::to_string(c.durations.size()));
  }
}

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
  Result<void, EncodeStatus> encode_pixel_buffer(const platform::PixelBuffer&, Time, Time) override {
    return unexpected(kInvalidParameter);
  }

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
  EXPECT_EQ(text_of(w.append(grey(40), at(0.3))), dropped);
  FailingSecond::completions = 0;
  EXPECT_EQ(text_of(w.finish(at(0.4))), dropped);
  EXPECT_EQ(FailingSecond::completions, 1);
  ASSERT_TRUE(w.check());
  EXPECT_EQ(w.check()->text(), dropped);
}

TEST(EncodedMovieWriter, EncoderThatDoesNotStartIsASentence) {
  ScratchHome scratch("encoded-movie-start");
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
