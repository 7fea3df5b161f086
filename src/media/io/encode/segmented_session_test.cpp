#include "media/io/encode/segmented_session.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "core/files/testing/scratch_home.h"
#include "core/testing/held_to_cores.h"
#include "core/usable_cores.h"
#include "media/io/decode/video_frame_reader.h"
#include "media/io/encode/avcodec_session.h"
#include "media/io/encode/choosers.h"
#include "media/io/ffmpeg/locate.h"
#include "media/io/mux/portable_writer.h"
#include "media/io/quicktime/sync_intervals.h"

extern "C" {
#include <libavutil/frame.h>
}

namespace corvelin::av {
namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kStep = Time::per_second / 30;

Time frame_at(std::int64_t index) { return Time{index * kStep}; }

struct Outputs {
  std::mutex mutex;
  std::vector<EncoderOutput> answers;

  // Takes the answers so far.
  std::vector<EncoderOutput> taken() {
    const std::lock_guard lock(mutex);
    return std::move(answers);
  }
};

OutputCallback into(const std::shared_ptr<Outputs>& outputs) {
  return std::make_shared<const std::function<void(EncoderOutput)>>([outputs](EncoderOutput answer) {
    const std::lock_guard lock(outputs->mutex);
    outputs->answers.push_back(std::move(answer));
  });
}

// A picture handed to a session, on that session's clock.
struct Handed {
  Time presentation;
  Time duration;
  bool key = false;
};

// An encoder with a delay: each picture is answered once `delay` later ones are in (and the rest at
// complete_frames), with a one-byte sample decoded `lead` before it is shown, in a format named `name`. It
// refuses its picture number `refuse`.
struct Script {
  std::size_t delay = 2;
  std::string name;
  Time lead{kStep};
  std::optional<std::size_t> refuse;
};

class DelayedSession final : public EncoderSession {
 public:
  DelayedSession(OutputCallback output, Script script) : output_(std::move(output)), script_(std::move(script)) {
    auto format = std::make_shared<PortableFormat>();
    format->name = script_.name;
    format_ = std::move(format);
  }

  Result<void, EncodeStatus> encode_frame(const DecodedFrame&, Time presentation, Time duration) override {
    return take(presentation, duration);
  }
  Result<void, EncodeStatus> encode_pixel_buffer(const platform::PixelBuffer&, Time presentation,
                                                 Time duration) override {
    return take(presentation, duration);
  }
  void complete_frames() override {
    while (!waiting_.empty()) answer_oldest();
  }
  void invalidate() override {
    invalidated = true;
    waiting_.clear();
  }
  void force_key_frame() override { key_ = true; }
  std::optional<bool> uses_hardware() override { return false; }
  std::optional<std::string> encoder_name() override { return "delayed"; }

  std::vector<Handed> handed;
  bool invalidated = false;

 private:
  Result<void, EncodeStatus> take(Time presentation, Time duration) {
    if (script_.refuse && attempts_++ == *script_.refuse) return unexpected(kInvalidParameter);
    handed.push_back(Handed{presentation, duration, std::exchange(key_, false)});
    waiting_.push_back(handed.back());
    if (waiting_.size() > script_.delay) answer_oldest();
    return {};
  }
  void answer_oldest() {
    const Handed h = waiting_.front();
    waiting_.pop_front();
    (*output_)(
        EncodedSample(SampleParts{{1}, h.presentation, h.presentation - script_.lead, h.duration, h.key}, format_));
  }

  OutputCallback output_;
  Script script_;
  std::shared_ptr<const PortableFormat> format_;
  std::deque<Handed> waiting_;
  std::size_t attempts_ = 0;
  bool key_ = false;
};

// Sessions made by the segmented session, lane by lane, from a script per lane; a lane without a script fails
// to start with -12908.
struct Lanes {
  explicit Lanes(std::map<std::size_t, Script> scripts = {}) : scripts(std::move(scripts)) {}

  std::map<std::size_t, Script> scripts;
  std::vector<DelayedSession*> made;  // owned by the segmented session

  SegmentedSession::SessionFactory factory() {
    return [this](const EncoderSettings&, OutputCallback output,
                  const SegmentPlan&) -> Result<std::unique_ptr<EncoderSession>, EncodeStatus> {
      const std::size_t lane = made.size();
      const auto script = scripts.find(lane);
      if (script == scripts.end()) return unexpected(kNoEncoder);
      auto session = std::make_unique<DelayedSession>(std::move(output), script->second);
      made.push_back(session.get());
      return std::unique_ptr<EncoderSession>(std::move(session));
    };
  }
};

SegmentPlan two_lanes(std::uint64_t run) {
  SegmentPlan plan;
  plan.sessions = 2;
  plan.threads = 1;
  plan.run = run;
  return plan;
}

const DecodedFrame& blank() {
  static const DecodedFrame frame;
  return frame;
}

// Hands in `count` pictures from `first` on, one frame apart.
void hand_in(EncoderSession& session, int count, Time first = Time{}) {
  for (int i = 0; i < count; ++i) (void)session.encode_frame(blank(), first + frame_at(i), Time{kStep});
}

TEST(SegmentedSession, RunsAreDealtInTurnOnEachSessionsOwnClockAndJoinedInOrder) {
  Lanes lanes({{0, Script{}}, {1, Script{}}});
  auto outputs = std::make_shared<Outputs>();
  auto made = SegmentedSession::create(EncoderSettings{}, into(outputs), two_lanes(4), lanes.factory());
  ASSERT_TRUE(made);
  SegmentedSession& session = **made;
  EXPECT_EQ(session.encoder_name(), "delayed");
  const Time start = Time::from_seconds(1);
  hand_in(session, 18, start);
  session.complete_frames();

  // Each session saw its runs back to back from 0, each run beginning with a key frame: lane 0 runs 0, 2 and 4
  // (ten pictures), lane 1 runs 1 and 3 (eight).
  ASSERT_EQ(lanes.made.size(), 2u);
  const std::size_t expected[] = {10, 8};
  for (std::size_t lane = 0; lane < 2; ++lane) {
    const std::vector<Handed>& handed = lanes.made[lane]->handed;
    ASSERT_EQ(handed.size(), expected[lane]) << lane;
    for (std::size_t k = 0; k < handed.size(); ++k) {
      EXPECT_EQ(handed[k].presentation, frame_at(static_cast<std::int64_t>(k))) << lane << " " << k;
      EXPECT_EQ(handed[k].duration, Time{kStep});
      EXPECT_EQ(handed[k].key, k % 4 == 0) << lane << " " << k;
    }
  }

  // Lane 1 answered its first run while lane 0 still held two pictures of run 0; the stream comes out in order
  // on the pictures' own times, every decode time moved with its picture.
  const std::vector<EncoderOutput> answers = outputs->taken();
  ASSERT_EQ(answers.size(), 18u);
  std::shared_ptr<const PortableFormat> format;
  for (std::size_t i = 0; i < answers.size(); ++i) {
    const auto* sample = std::get_if<EncodedSample>(&answers[i]);
    ASSERT_NE(sample, nullptr) << i;
    const Time shown = start + frame_at(static_cast<std::int64_t>(i));
    EXPECT_EQ(sample->presentation_time(), shown) << i;
    EXPECT_EQ(sample->decode_time(), shown - Time{kStep}) << i;
    EXPECT_EQ(sample->is_key(), i % 4 == 0) << i;
    if (i == 0) format = sample->portable_format();
    // Every sample shares the first one's description, which is what the movie writer keeps.
    EXPECT_EQ(sample->portable_format(), format) << i;
  }

  // Pictures handed in after the stream completed begin a new run, on the next session after its last picture.
  hand_in(session, 2, start + frame_at(18));
  session.complete_frames();
  ASSERT_EQ(lanes.made[1]->handed.size(), 10u);
  EXPECT_EQ(lanes.made[1]->handed[8].presentation, frame_at(8));
  EXPECT_TRUE(lanes.made[1]->handed[8].key);
  const std::vector<EncoderOutput> more = outputs->taken();
  ASSERT_EQ(more.size(), 2u);
  EXPECT_EQ(std::get<EncodedSample>(more[1]).presentation_time(), start + frame_at(19));
}

// A key frame asked for in the middle of a run is made by the session the next picture goes to, once.
TEST(SegmentedSession, AKeyFrameAskedForGoesToTheSessionOfTheNextPicture) {
  Lanes lanes({{0, Script{}}, {1, Script{}}});
  auto outputs = std::make_shared<Outputs>();
  auto made = SegmentedSession::create(EncoderSettings{}, into(outputs), two_lanes(4), lanes.factory());
  ASSERT_TRUE(made);
  SegmentedSession& session = **made;
  hand_in(session, 2);
  session.force_key_frame();
  hand_in(session, 4, frame_at(2));  // pictures 2 and 3 end lane 0's run, 4 and 5 begin lane 1's
  session.force_key_frame();
  session.force_key_frame();
  hand_in(session, 1, frame_at(6));
  session.complete_frames();

  ASSERT_EQ(lanes.made.size(), 2u);
  std::vector<bool> keys;
  for (const Handed& h : lanes.made[0]->handed) keys.push_back(h.key);
  EXPECT_EQ(keys, (std::vector<bool>{true, false, true, false}));
  keys.clear();
  for (const Handed& h : lanes.made[1]->handed) keys.push_back(h.key);
  EXPECT_EQ(keys, (std::vector<bool>{true, false, true}));
}

// Told how many pictures come, the session halves the first interval and shares out the last pictures by what
// each session still has to do, so that both start at once and end together; no interval between key frames
// grows past a run, and the joined stream is the pictures in order on their own times.
TEST(SegmentedSession, ToldHowManyPicturesComeItCutsTheFirstIntervalAndTheLastPictures) {
  struct Case {
    const char* name;
    std::uint64_t expected;
    int handed;
    std::size_t delay0, delay1;     // pictures each session holds before answering
    std::vector<std::size_t> keys;  // where the joined stream's key frames fall
    std::size_t on_lane0;           // pictures the first session took
  } cases[] = {
      // 0-3 and 4-7 halve the first interval; 8-15 is a whole one; the last ten are shared 5 and 5, both
      // sessions holding two.
      {"long", 26, 26, 2, 2, {0, 4, 8, 16, 21}, 17},
      // The first session still holds its four: it takes four of the last twelve, not six.
      {"a slow session takes less", 20, 20, 6, 0, {0, 4, 8, 12}, 8},
      {"shorter than an interval", 6, 6, 2, 2, {0, 3}, 3},
      {"too short to share", 3, 3, 2, 2, {0}, 3},
      // Pictures past the count go on in runs of an interval from the last cut.
      {"more than told", 10, 20, 2, 2, {0, 5, 13}, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Script first, second;
    first.delay = c.delay0;
    second.delay = c.delay1;
    Lanes lanes({{0, first}, {1, second}});
    auto outputs = std::make_shared<Outputs>();
    auto made = SegmentedSession::create(EncoderSettings{}, into(outputs), two_lanes(8), lanes.factory());
    ASSERT_TRUE(made);
    SegmentedSession& session = **made;
    session.expect_frames(c.expected);
    hand_in(session, c.handed);
    session.complete_frames();

    ASSERT_FALSE(lanes.made.empty());
    EXPECT_EQ(lanes.made[0]->handed.size(), c.on_lane0);
    const std::vector<EncoderOutput> answers = outputs->taken();
    ASSERT_EQ(answers.size(), static_cast<std::size_t>(c.handed));
    std::vector<std::size_t> keys;
    for (std::size_t i = 0; i < answers.size(); ++i) {
      const auto* sample = std::get_if<EncodedSample>(&answers[i]);
      ASSERT_NE(sample, nullptr) << i;
      EXPECT_EQ(sample->presentation_time(), frame_at(static_cast<std::int64_t>(i))) << i;
      if (sample->is_key()) keys.push_back(i);
    }
    EXPECT_EQ(keys, c.keys);
  }
}

// A join that would not play fails the stream at the first sample that breaks it, instead of writing it.
TEST(SegmentedSession, AJoinThatWouldNotPlayFailsTheStream) {
  struct Case {
    const char* what;
    Script second;
  };
  const Case cases[] = {
      {"the second session describes the stream otherwise", Script{2, "other", Time{kStep}, std::nullopt}},
      {"the second session's decode times fall behind the first's", Script{2, "", frame_at(5), std::nullopt}},
  };
  for (const Case& c : cases) {
    Lanes lanes({{0, Script{}}, {1, c.second}});
    auto outputs = std::make_shared<Outputs>();
    auto made = SegmentedSession::create(EncoderSettings{}, into(outputs), two_lanes(4), lanes.factory());
    ASSERT_TRUE(made) << c.what;
    hand_in(**made, 8);
    (*made)->complete_frames();
    const std::vector<EncoderOutput> answers = outputs->taken();
    ASSERT_EQ(answers.size(), 8u) << c.what;
    for (std::size_t i = 0; i < 4; ++i) EXPECT_TRUE(std::holds_alternative<EncodedSample>(answers[i])) << c.what;
    const auto* failed = std::get_if<EncoderFailed>(&answers[4]);
    ASSERT_NE(failed, nullptr) << c.what;
    EXPECT_EQ(failed->status, kInvalidParameter) << c.what;
  }
}

TEST(SegmentedSession, RefusalsSessionsThatWontStartAndInvalidate) {
  {
    // A refused picture is the caller's to know; the rest of its run and the stream go on.
    Lanes lanes({{0, Script{2, "", Time{kStep}, 2}}, {1, Script{}}});
    auto outputs = std::make_shared<Outputs>();
    auto made = SegmentedSession::create(EncoderSettings{}, into(outputs), two_lanes(4), lanes.factory());
    ASSERT_TRUE(made);
    for (int i = 0; i < 12; ++i) {
      const auto handed = (*made)->encode_frame(blank(), frame_at(i), Time{kStep});
      EXPECT_EQ(handed.has_value(), i != 2) << i;
    }
    (*made)->complete_frames();
    const std::vector<EncoderOutput> answers = outputs->taken();
    ASSERT_EQ(answers.size(), 11u);
    for (std::size_t i = 0; i < answers.size(); ++i) {
      const std::int64_t picture = static_cast<std::int64_t>(i < 2 ? i : i + 1);
      EXPECT_EQ(std::get<EncodedSample>(answers[i]).presentation_time(), frame_at(picture)) << i;
    }
  }
  {
    // The first session's failure to start is the answer; a later one's refuses its runs' pictures.
    Lanes none;
    auto outputs = std::make_shared<Outputs>();
    auto refused = SegmentedSession::create(EncoderSettings{}, into(outputs), two_lanes(4), none.factory());
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), kNoEncoder);

    Lanes one({{0, Script{}}});
    auto made = SegmentedSession::create(EncoderSettings{}, into(outputs), two_lanes(4), one.factory());
    ASSERT_TRUE(made);
    for (int i = 0; i < 12; ++i) {
      const auto handed = (*made)->encode_frame(blank(), frame_at(i), Time{kStep});
      EXPECT_EQ(handed ? 0 : handed.error(), i / 4 == 1 ? kNoEncoder : 0) << i;
    }
    (*made)->complete_frames();
    const std::vector<EncoderOutput> answers = outputs->taken();
    ASSERT_EQ(answers.size(), 8u);
    EXPECT_EQ(std::get<EncodedSample>(answers[4]).presentation_time(), frame_at(8));
  }
  {
    Lanes lanes({{0, Script{}}, {1, Script{}}});
    auto outputs = std::make_shared<Outputs>();
    auto made = SegmentedSession::create(EncoderSettings{}, into(outputs), two_lanes(4), lanes.factory());
    ASSERT_TRUE(made);
    hand_in(**made, 6);
    (*made)->invalidate();
    EXPECT_TRUE(lanes.made[0]->invalidated);
    EXPECT_TRUE(lanes.made[1]->invalidated);
    const auto after = (*made)->encode_frame(blank(), frame_at(6), Time{kStep});
    ASSERT_FALSE(after);
    EXPECT_EQ(after.error(), kEncoderNotAvailableNow);
    (*made)->complete_frames();  // returns at once
  }
}

TEST(SegmentedSession, ThePlanSplitsOnlyWhereItPays) {
  const auto settings = [](VideoCodec codec, std::uint32_t width, std::uint32_t height,
                           std::optional<std::int64_t> interval, bool real_time = false) {
    EncoderSettings s;
    s.codec = codec;
    s.width = width;
    s.height = height;
    s.max_key_frame_interval = interval;
    s.real_time = real_time;
    return s;
  };
  struct Case {
    const char* what;
    EncoderSettings settings;
    unsigned cores;
    std::optional<SegmentPlan> plan;
  };
  const Case cases[] = {
      // 96 MB holds 16 pictures a session at 1080p, and a thread fewer than seven eight more, up to the half run.
      {"1080p30 on 15 cores", settings(VideoCodec::h264, 1920, 1080, 60), 15, SegmentPlan{2, 6, 60, 24}},
      {"1080p30 on 12 cores", settings(VideoCodec::h264, 1920, 1080, 60), 12, SegmentPlan{2, 6, 60, 24}},
      {"1080p30 on 10 cores", settings(VideoCodec::h264, 1920, 1080, 60), 10, SegmentPlan{2, 5, 60, 30}},
      {"1080p30 on 8 cores", settings(VideoCodec::h264, 1920, 1080, 60), 8, SegmentPlan{2, 4, 60, 30}},
      // Threads hold pictures: many cores give no more of them, or two sessions would pass 1 GB.
      {"1080p30 on 32 cores", settings(VideoCodec::h264, 1920, 1080, 60), 32, SegmentPlan{2, 6, 60, 24}},
      // At 720p the half run is the bound.
      {"720p30", settings(VideoCodec::h264, 1280, 720, 60), 16, SegmentPlan{2, 6, 60, 30}},
      {"short runs wait as one session does", settings(VideoCodec::h264, 640, 360, 6), 12, SegmentPlan{2, 6, 6, 4}},
      {"7 cores", settings(VideoCodec::h264, 1920, 1080, 60), 7, std::nullopt},
      {"larger than 1080p", settings(VideoCodec::h264, 2560, 1440, 60), 15, std::nullopt},
      {"HEVC", settings(VideoCodec::hevc, 1920, 1080, 60), 15, std::nullopt},
      {"ProRes", settings(VideoCodec::pro_res422, 1920, 1080, std::nullopt), 15, std::nullopt},
      {"no key-frame interval", settings(VideoCodec::h264, 1920, 1080, std::nullopt), 15, std::nullopt},
      {"real time", settings(VideoCodec::h264, 1920, 1080, 60, true), 15, std::nullopt},
      {"no picture", settings(VideoCodec::h264, 0, 0, 60), 15, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(segment_plan(c.settings, c.cores), c.plan) << c.what;
}

// x264 itself, two sessions against one: the joined movie plays every picture at its time with key frames at the
// runs' starts, for our reader and ffprobe alike, and looks as good as one session's.
class SegmentedX264 : public ::testing::Test {
 protected:
  static constexpr std::uint32_t kWidth = 320;
  static constexpr std::uint32_t kHeight = 180;
  static constexpr int kFrames = 45;
  static constexpr std::uint64_t kRun = 10;

  static EncoderSettings settings() {
    EncoderSettings s;
    s.codec = VideoCodec::h264;
    s.width = kWidth;
    s.height = kHeight;
    s.expected_frame_rate = 30;
    s.average_bit_rate = 300'000;
    s.max_key_frame_interval = kRun;
    s.auto_level_profile = true;
    s.prioritize_speed = true;
    s.colour = ColourTagNames::bt709();
    return s;
  }

  // A textured picture moving a little each frame: no cut for x264 to put a key frame at.
  static DecodedFrame picture(int index) {
    DecodedFrame frame;
    frame.width = kWidth;
    frame.height = kHeight;
    frame.layout = PixelLayout::video_range_420;
    Plane luma{std::vector<std::uint8_t>(std::size_t{kWidth} * kHeight), kWidth};
    for (std::uint32_t y = 0; y < kHeight; ++y)
      for (std::uint32_t x = 0; x < kWidth; ++x) {
        const double u = (x + 2.0 * index) / 9.0, v = (y + index) / 7.0;
        luma.data[y * kWidth + x] = static_cast<std::uint8_t>(120 + 60 * std::sin(u) * std::cos(v) + (x * y) % 13);
      }
    Plane chroma{std::vector<std::uint8_t>(std::size_t{kWidth} * (kHeight / 2)), kWidth};
    for (std::uint32_t y = 0; y < kHeight / 2; ++y)
      for (std::uint32_t x = 0; x < kWidth; ++x)
        chroma.data[y * kWidth + x] = static_cast<std::uint8_t>(128 + ((x / 2 + y + index) % 32) - 16);
    frame.planes.push_back(std::move(luma));
    frame.planes.push_back(std::move(chroma));
    return frame;
  }

  static std::vector<EncodedSample> encode(EncoderSession& session, Outputs& outputs) {
    for (int i = 0; i < kFrames; ++i) {
      EXPECT_TRUE(session.encode_frame(picture(i), frame_at(i), Time{kStep})) << i;
    }
    session.complete_frames();
    std::vector<EncodedSample> samples;
    for (EncoderOutput& answer : outputs.taken()) {
      auto* sample = std::get_if<EncodedSample>(&answer);
      EXPECT_NE(sample, nullptr);
      if (sample) samples.push_back(std::move(*sample));
    }
    return samples;
  }

  static void write(const fs::path& path, std::vector<EncodedSample> samples) {
    ASSERT_FALSE(samples.empty());
    auto writer = mux::PortableWriter::create(path, MovieFileType::mpeg4);
    ASSERT_TRUE(writer) << writer.error();
    MovieWriter& w = **writer;
    ASSERT_TRUE(w.add_video(samples.front().format(), std::nullopt, std::nullopt));
    ASSERT_TRUE(w.start_writing());
    w.start_session(Time{});
    for (EncodedSample& sample : samples) ASSERT_TRUE(w.append_video(std::move(sample)));
    w.mark_as_finished(TrackKind::video);
    w.end_session(frame_at(kFrames));
    w.finish_writing();
    ASSERT_EQ(w.status(), WriterStatus::completed) << w.error().value_or("");
  }

  struct Played {
    std::vector<Time> times;
    double psnr = 0;  // of the luma against the pictures handed in
  };

  // Every picture as our reader decodes it.
  static Played play(const fs::path& path) {
    Played played;
    auto reader = video_io::VideoFrameReader::open(path, std::nullopt, false);
    EXPECT_TRUE(reader);
    if (!reader) return played;
    double squared = 0;
    std::size_t count = 0;
    while (true) {
      auto next = (*reader)->next();
      EXPECT_TRUE(next);
      if (!next || !*next) break;
      const AVFrame& frame = (*next)->buffer->frame();
      const DecodedFrame source = picture(static_cast<int>(played.times.size()));
      for (std::uint32_t y = 0; y < kHeight; ++y)
        for (std::uint32_t x = 0; x < kWidth; ++x) {
          const double d = static_cast<double>(frame.data[0][y * static_cast<std::uint32_t>(frame.linesize[0]) + x]) -
                           static_cast<double>(source.planes[0].data[y * kWidth + x]);
          squared += d * d;
          ++count;
        }
      played.times.push_back((*next)->time);
    }
    if (count > 0) played.psnr = 10 * std::log10(255.0 * 255.0 / std::max(squared / count, 1e-9));
    return played;
  }
};

// A movie's H.264 is split by the cores the process may use, as on a machine of that many: held to four (taskset,
// a container's CPU set) it is one session; with eight or more, two.
TEST_F(SegmentedX264, TheMoviesEncoderSplitsByTheCoresTheProcessMayUse) {
  const auto split = [] {
    auto session = movie_encoder_session(settings(), into(std::make_shared<Outputs>()));
    EXPECT_TRUE(session);
    return session && dynamic_cast<SegmentedSession*>(session->get()) != nullptr;
  };
  bool held_split = true;
  ASSERT_TRUE(testing_support::held_to_cores(4, [&] { held_split = split(); }));
  EXPECT_FALSE(held_split);
  if (usable_cores() >= 8) {
    EXPECT_TRUE(split());
  }
}

TEST_F(SegmentedX264, TheJoinedMoviePlaysLikeOneSessionsMovie) {
  ScratchHome scratch("segmented-x264");
  auto outputs = std::make_shared<Outputs>();

  SegmentPlan plan = two_lanes(kRun);
  plan.threads = 2;
  auto segmented = SegmentedSession::create(settings(), into(outputs), plan);
  ASSERT_TRUE(segmented);
  EXPECT_EQ((*segmented)->encoder_name(), "libx264");
  std::vector<EncodedSample> joined = encode(**segmented, *outputs);
  ASSERT_EQ(joined.size(), std::size_t{kFrames});
  // In decode order each run is its IDR picture and the rest of its pictures; B-frames make some wait.
  bool reordered = false;
  for (std::size_t i = 0; i < joined.size(); ++i) {
    reordered = reordered || joined[i].decode_time() < joined[i].presentation_time();
    EXPECT_EQ(joined[i].is_key(), i % kRun == 0) << i;
    if (joined[i].is_key()) {
      EXPECT_EQ(joined[i].presentation_time(), frame_at(static_cast<std::int64_t>(i))) << i;
    }
    if (i > 0) {
      EXPECT_GT(joined[i].decode_time(), joined[i - 1].decode_time()) << i;
    }
    EXPECT_LE(joined[i].decode_time(), joined[i].presentation_time()) << i;
  }
  EXPECT_TRUE(reordered);
  const fs::path joined_movie = scratch.root() / "joined.mp4";
  write(joined_movie, std::move(joined));

  auto single = AvcodecSession::create(settings(), into(outputs), 4);
  ASSERT_TRUE(single);
  const fs::path single_movie = scratch.root() / "single.mp4";
  write(single_movie, encode(**single, *outputs));

  // Our reader: every picture, in order, at its time.
  const Played ours = play(joined_movie);
  ASSERT_EQ(ours.times.size(), std::size_t{kFrames});
  for (int i = 0; i < kFrames; ++i) EXPECT_NEAR(ours.times[i].seconds(), frame_at(i).seconds(), 1e-3) << i;
  const Played one = play(single_movie);
  EXPECT_NEAR(ours.psnr, one.psnr, 0.5) << ours.psnr << " dB joined, " << one.psnr << " dB from one session";

  // The sync samples start every run.
  const auto intervals = read_sync_intervals(joined_movie);
  ASSERT_TRUE(intervals);
  std::vector<double> starts, expected;
  for (const TimeRange& interval : *intervals) starts.push_back(std::round(interval.start.seconds() * 30));
  for (std::uint64_t at = 0; at < kFrames; at += kRun) expected.push_back(static_cast<double>(at));
  EXPECT_EQ(starts, expected);

  // ffprobe decodes every picture too, at the same times, with key frames at the runs' starts.
  const auto& found = ffmpeg::ffmpeg();
  if (!found) {
    if (std::getenv("CI") != nullptr) FAIL() << "no ffmpeg";
    GTEST_SKIP() << "no ffmpeg";
  }
  const auto probe = ffmpeg::ffprobe(ffmpeg::FFmpeg{*found});
  ASSERT_TRUE(probe);
  const auto listed =
      ffmpeg::execute(*probe, {"-v", "error", "-select_streams", "v:0", "-show_frames", "-show_entries",
                               "frame=key_frame,pts_time", "-of", "compact=p=0", joined_movie.string()});
  ASSERT_TRUE(listed) << listed.error().text();
  std::istringstream lines(*listed);
  int index = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.empty()) continue;
    const std::size_t key = line.find("key_frame="), time = line.find("pts_time=");
    ASSERT_TRUE(key != std::string::npos && time != std::string::npos) << line;
    EXPECT_EQ(line[key + 10] == '1', index % kRun == 0) << line;
    EXPECT_NEAR(std::atof(line.c_str() + time + 9), frame_at(index).seconds(), 1e-3) << line;
    ++index;
  }
  EXPECT_EQ(index, kFrames);
}

}  // namespace
}  // namespace corvelin::av
