/*
 * Drives VideoEncoder with a scripted session that answers inside each call, so counts, order and
 * errors come out the same on every run. make() builds the encoder through the real create() with
 * a factory that keeps the settings and a plain pointer to the session, which lets tests see what
 * reached it. The cases cover the settings, refusals and failures, the blocking of takers, aborts,
 * and pictures read in place or copied. Tests that read a stream to its end call finish first,
 * since an empty queue would otherwise block them.
 */
#include "media/export/video_encoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <future>

extern "C" {
#include <libavutil/frame.h>
}

#include "core/model/project.h"
#include "media/export/export_pipeline.h"
#include "media/io/frames/pixel_buffer.h"

namespace corvelin::render {
namespace {

// Answers every frame at once on the caller's thread as its script says: 'r' refuses the frame, 'f' answers
// with a failure, 'd' drops it; beyond the script every frame becomes a sample.
class FakeSession final : public av::EncoderSession {
 public:
  FakeSession(av::OutputCallback output, std::string script) : output_(std::move(output)), script_(std::move(script)) {}

  Result<void, av::EncodeStatus> encode_frame(const DecodedFrame& frame, Time presentation, Time duration) override {
    copies.push_back(frame);
    return answer(presentation, duration);
  }
  // There is nothing to flush, as each answer was given during its encode call; the count shows
  // that finish came through here.
  void complete_frames() override { ++completions; }
  void invalidate() override {}
  void force_key_frame() override {}
  std::optional<bool> uses_hardware() override { return false; }
  std::optional<std::string> encoder_name() override { return "fake"; }
  // Refused with `buffer_status` unless it is 0.
  Result<void, av::EncodeStatus> encode_pixel_buffer(const av::platform::PixelBuffer& buffer, Time presentation,
                                                     Time duration) override {
    if (buffer_status != 0) return unexpected(buffer_status);
    // The address is kept, not the bytes, so a test can tell a picture read in place from an equal
    // copy.
    buffers.push_back(buffer.frame().data[0]);
    return answer(presentation, duration);
  }

  std::size_t handed() const { return handed_; }
  int completions = 0;
  // The default is the one status on which VideoEncoder hands over a copy; any other is recorded
  // as a refusal.
  av::EncodeStatus buffer_status = -12902;
  std::vector<DecodedFrame> copies;          // the frames handed in
  std::vector<const std::uint8_t*> buffers;  // the first plane of each picture read in place

 private:
  Result<void, av::EncodeStatus> answer(Time presentation, Time duration) {
    // Raised for refused and dropped frames too, so script positions follow the order of handing
    // in. A picture turned away by buffer_status does not get this far.
    const std::size_t index = handed_++;
    const char what = index < script_.size() ? script_[index] : 's';
    // Returns without calling the output, so the encoder has to count the frame as answered by
    // itself.
    if (what == 'r') return unexpected(av::EncodeStatus{-12902});
    if (what == 'f') {
      (*output_)(av::EncoderFailed{-17});
      return {};
    }
    if (what == 'd') {
      (*output_)(av::NoPicture{});
      return {};
    }
    // The payload is the frame's index, and the last flag is set for the first frame handed in and
    // no other.
    av::SampleParts parts{{std::uint8_t(index)}, presentation, presentation, duration, index == 0};
    (*output_)(av::EncodedSample(std::move(parts), std::make_shared<av::PortableFormat>()));
    return {};
  }

  av::OutputCallback output_;
  std::string script_;
  std::size_t handed_ = 0;
};

struct Made {
  std::shared_ptr<VideoEncoder> encoder;
  av::EncoderSettings settings;
  FakeSession* session = nullptr;  // owned by the encoder
};

Made make(std::string script = "") {
  Made made;
  // The factory may capture locals by reference because create() calls it before returning and
  // does not keep it.
  auto encoder = VideoEncoder::create(
      ExportCodec::h264, 20'000'000, 30, 1, 64, 48, [&](const av::EncoderSettings& s, av::OutputCallback output) {
        made.settings = s;
        auto session = std::make_unique<FakeSession>(output, script);
        made.session = session.get();
        return Result<std::unique_ptr<av::EncoderSession>, av::EncodeStatus>(std::move(session));
      });
  made.encoder = std::move(encoder).value();
  return made;
}

TEST(VideoEncoder, SessionSettingsPerCodecAndRate) {
  struct Case {
    std::int64_t numerator, denominator;
    std::optional<std::int64_t> interval;
  };
  // Twice the rate, rounded: 24000/1001 gives 47.95 and so 48. 1/10 and 0/1 both round to 0 and
  // are raised to 1, and a zero denominator leaves interval and frame rate unset.
  for (const Case& c : {Case{30000, 1001, 60}, Case{30, 1, 60}, Case{24000, 1001, 48}, Case{25, 1, 50},
                        Case{60, 1, 120}, Case{1, 10, 1}, Case{0, 1, 1}, Case{30, 0, std::nullopt}}) {
    SCOPED_TRACE(c.numerator);
    const auto s = VideoEncoder::settings(ExportCodec::hevc, 80'000'000, c.numerator, c.denominator, 1919.6, 1080);
    EXPECT_EQ(s.max_key_frame_interval, c.interval);
    EXPECT_EQ(s.expected_frame_rate.has_value(), c.denominator != 0);
  }
  const auto hevc = VideoEncoder::settings(ExportCodec::hevc, 80'000'000, 30000, 1001, 1919.6, 1080.2);
  EXPECT_EQ(hevc.codec, av::VideoCodec::hevc);
  EXPECT_DOUBLE_EQ(*hevc.expected_frame_rate, 30000.0 / 1001.0);
  EXPECT_EQ(hevc.average_bit_rate, 80'000'000);
  EXPECT_EQ(hevc.width, 1919u);
  EXPECT_EQ(hevc.height, 1080u);
  EXPECT_EQ(hevc.colour, av::ColourTagNames::bt709());
  // The flags expected to be off here are ones that settings() does not touch.
  EXPECT_TRUE(hevc.require_hardware && hevc.auto_level_profile && !hevc.prefer_hardware && !hevc.real_time);
  EXPECT_EQ(hevc.prioritize_speed, true);
  EXPECT_FALSE(hevc.allow_frame_reordering || hevc.quality);

  // A negative width and a NaN height, to see both end as 0 instead of an undefined conversion.
  const auto prores = VideoEncoder::settings(ExportCodec::prores, 0, 25, 1, -3, std::nan(""));
  EXPECT_EQ(prores.codec, av::VideoCodec::pro_res422_hq);
  EXPECT_EQ(VideoEncoder::settings(ExportCodec::prores422, 0, 25, 1, 8, 8).codec, av::VideoCodec::pro_res422);
  EXPECT_EQ(VideoEncoder::settings(ExportCodec::h264, 0, 25, 1, 8, 8).codec, av::VideoCodec::h264);
  EXPECT_FALSE(prores.average_bit_rate || prores.max_key_frame_interval || prores.prioritize_speed);
  EXPECT_FALSE(prores.require_hardware || prores.auto_level_profile);
  EXPECT_EQ(prores.colour, av::ColourTagNames::bt709());
  EXPECT_EQ(prores.width, 0u);
  EXPECT_EQ(prores.height, 0u);
}

TEST(VideoEncoder, NoSessionNamesTheCodecWord) {
  auto refused = VideoEncoder::create(
      ExportCodec::prores422, 0, 30, 1, 64, 48, [](const av::EncoderSettings&, av::OutputCallback) {
        return Result<std::unique_ptr<av::EncoderSession>, av::EncodeStatus>(unexpected(av::EncodeStatus{-12908}));
      });
  ASSERT_FALSE(refused);
  // The message carries the codec's word, which tells the two ProRes kinds apart, and the
  // factory's status.
  EXPECT_EQ(refused.error().text(), "Export failed: no hardware prores422 encoder (-12908)");
}

TEST(VideoEncoder, FirstRefusalIsKeptAndTheRestComeInOrder) {
  Made made = make("rfd");  // a later failure never replaces the first
  // Frame 0 is refused, 1 fails, 2 is dropped, and 3 and 4 lie past the script and become samples,
  // hence the times 300 and 400 below.
  for (int i = 0; i < 5; ++i) made.encoder->encode(DecodedFrame{}, Time{i * 100}, Time{100});
  made.encoder->finish();
  EXPECT_EQ(made.encoder->error()->text(), "Export failed: the encoder refused a frame (-12902)");
  // Looking at the format must not take the sample: the list below still starts with 300.
  ASSERT_TRUE(made.encoder->wait_for_format());
  std::vector<Time> times;
  while (auto sample = made.encoder->next_encoded()) times.push_back(sample->presentation_time());
  EXPECT_EQ(times, (std::vector<Time>{Time{300}, Time{400}}));
  // With both samples taken and all five frames answered, the stream is over, so this returns
  // instead of blocking.
  EXPECT_FALSE(made.encoder->wait_for_format());
}

TEST(VideoEncoder, SessionFailuresAndDroppedFramesEndTheStreamEmpty) {
  Made made = make("fd");
  made.encoder->encode(DecodedFrame{}, Time{0}, Time{1});
  made.encoder->encode(DecodedFrame{}, Time{1}, Time{1});
  // Two frames in, two answered and none queued: the finished flag is all that is missing for the
  // takers below to return.
  made.encoder->finish();
  EXPECT_EQ(made.encoder->error()->text(), "Export failed: encoding a frame failed (-17)");
  EXPECT_FALSE(made.encoder->wait_for_format());
  EXPECT_FALSE(made.encoder->next_encoded());
}

TEST(VideoEncoder, TakersBlockUntilASampleOrTheEnd) {
  Made made = make("r");
  // The async policy forces a real thread; a deferred call would run inside get() and never
  // overlap the encodes. Whichever side is first, the taker must skip the refused frame and get
  // the second one's sample.
  auto taken = std::async(std::launch::async, [&] { return made.encoder->next_encoded().has_value(); });
  made.encoder->encode(DecodedFrame{}, Time{0}, Time{1});  // refused: counted as completed, nothing queued
  made.encoder->encode(DecodedFrame{}, Time{1}, Time{1});
  EXPECT_TRUE(taken.get());

  // Both frames are answered and the one sample is taken, so this waits for finish alone.
  auto ended = std::async(std::launch::async, [&] { return made.encoder->wait_for_format().has_value(); });
  made.encoder->finish();
  EXPECT_FALSE(ended.get());
}

TEST(VideoEncoder, AbortDropsQueuedSamplesAndLaterFrames) {
  Made made = make();
  made.encoder->encode(DecodedFrame{}, Time{0}, Time{1});
  made.encoder->encode(DecodedFrame{}, Time{1}, Time{1});
  made.encoder->finish();
  EXPECT_EQ(made.session->completions, 1);
  // Two samples are still queued, so the empty results below come from the abort and not from a
  // stream that ran out.
  made.encoder->abort(false);
  EXPECT_FALSE(made.encoder->stalled());
  EXPECT_FALSE(made.encoder->next_encoded());
  EXPECT_FALSE(made.encoder->wait_for_format());
  made.encoder->encode(DecodedFrame{}, Time{2}, Time{1});  // neither handed in nor counted
  EXPECT_EQ(made.session->handed(), 2u);
  // A second abort can still add the stall mark to an encoder already stopped.
  made.encoder->abort(true);
  EXPECT_TRUE(made.encoder->stalled());
  // Neither a stall nor an abort is recorded as an error; the caller has to ask for them
  // separately.
  EXPECT_FALSE(made.encoder->error());
}

TEST(VideoEncoder, PipelineCancelAbortsTheRunningEncoder) {
  Made made = make();
  made.encoder->encode(DecodedFrame{}, Time{0}, Time{1});
  ExportPipeline pipeline(RenderContext::create(Project::create("p"), project_folder::ProjectFolder::create("/p"),
                                                nullptr, false, std::nullopt),
                          "/tmp/out.mov", ExportPreset::delivery(), nullptr, true);
  // The pipeline is not started here; it just needs an encoder to pass the cancel on to.
  pipeline.set_encoder(made.encoder);
  pipeline.cancel();
  // A sample is waiting, so getting none shows that the cancel reached the encoder.
  EXPECT_FALSE(made.encoder->next_encoded());
  EXPECT_FALSE(made.encoder->stalled());
}

// A picture read in place goes to a session that takes such pictures as it is; one that refuses them before
// reading them (the ffmpeg child's) gets a copy of its planes; any other refusal is the encoder's failure.
TEST(VideoEncoder, PicturesReadInPlaceOrCopiedForSessionsThatTakeNone) {
  DecodedFrame frame;
  frame.width = 4;
  frame.height = 2;
  // Two rows of four bytes and then one row of four, with different fills so that swapped planes
  // would not compare equal.
  frame.planes = {Plane{std::vector<std::uint8_t>(8, 60), 4}, Plane{std::vector<std::uint8_t>(4, 120), 4}};
  // This holds a copy of frame, so the address to expect below is the owner's and not that of
  // frame's own plane.
  const auto owner = std::make_shared<const DecodedFrame>(frame);
  const std::optional<av::platform::PixelBuffer> picture = av::platform::planes_in_place(*owner, owner);
  ASSERT_TRUE(picture);

  Made taking = make();
  taking.session->buffer_status = 0;
  taking.encoder->encode(*picture, Time{0}, Time{1});
  EXPECT_EQ(taking.session->buffers, std::vector<const std::uint8_t*>{owner->planes[0].data.data()});
  EXPECT_TRUE(taking.session->copies.empty());

  Made copying = make();
  copying.encoder->encode(*picture, Time{0}, Time{1});
  ASSERT_EQ(copying.session->copies.size(), 1u);
  EXPECT_EQ(copying.session->copies[0].planes, frame.planes);
  // The session did turn the picture away at first, but a copy that is accepted leaves no error
  // behind.
  EXPECT_FALSE(copying.encoder->error());
  copying.encoder->finish();
  EXPECT_TRUE(copying.encoder->next_encoded());

  Made stopped = make();
  // Another status than the one that asks for a copy: no second try is made and the refusal
  // becomes the error.
  stopped.session->buffer_status = -12915;
  stopped.encoder->encode(*picture, Time{0}, Time{1});
  EXPECT_TRUE(stopped.session->copies.empty());
  EXPECT_EQ(stopped.encoder->error()->text(), "Export failed: the encoder refused a frame (-12915)");
}

TEST(VideoEncoder, ProgressClock) {
  Made made = make();
  made.encoder->note_progress();
  const double since = made.encoder->seconds_since_progress();
  EXPECT_GE(since, 0.0);
  // A wide limit, so that a slow machine does not fail the test; a clock left at its epoch would
  // normally exceed it.
  EXPECT_LT(since, 60.0);
}

}  // namespace
}  // namespace corvelin::render
