#include "media/composition/stream_sources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "media/composition/built_composition.h"
#include "media/render/decode/still_images.h"
#include "media/render/testing/frame_composer_test_support.h"

namespace corvelin::render {
namespace {

using composer_test::seconds;

constexpr std::int64_t kRate = 30;
const Time kStreamFrame{Time::per_second / kRate};

// What a lane's picture was: the source frame it shows (frame-index coded in its width) and whether it was
// decoded singly (two pixels high) rather than streamed (one pixel high).
struct Shown {
  std::int64_t index = -1;
  bool single = false;
  friend bool operator==(const Shown&, const Shown&) = default;
};

std::optional<Shown> shown(const std::optional<image::Image>& picture) {
  if (!picture) return std::nullopt;
  return Shown{static_cast<std::int64_t>(picture->extent().width) - 1, picture->extent().height == 2};
}

DecodedFrame coded_frame(std::int64_t index, std::uint32_t height) {
  DecodedFrame frame;
  frame.time = static_cast<double>(index) / kRate;
  frame.width = static_cast<std::uint32_t>(index + 1);
  frame.height = height;
  return frame;
}

// Files whose frame n lasts 1/30 s and is coded n. How a file behaves is set by its name.
class CodedDecoder final : public composer_test::StubDecoder {
 public:
  struct Call {
    std::string path;
    Time start, duration;
    std::optional<av::FrameSize> size;
  };

  ~CodedDecoder() override { release(); }

  Result<av::FrameStream, MediaError> stream(const av::SourceTrack& track, Time start, Time duration,
                                             av::StreamOptions options) override {
    const std::string name = track.path.filename().string();
    {
      std::lock_guard guard(mutex_);
      calls_.push_back({name, start, duration, options.size});
    }
    if (name == "never.mov") {
      std::unique_lock lock(mutex_);
      released_.wait(lock, [&] { return release_; });
      return unexpected(MediaError::failed("gone"));
    }
    if (name == "broken.mov") return unexpected(MediaError::failed("broken"));
    const std::int64_t first = start.flicks / kStreamFrame.flicks;
    const std::int64_t last = std::min((start + duration).flicks / kStreamFrame.flicks, first + 2000);
    const bool stalls = name == "stalls.mov";
    av::FrameChannel channel = av::make_frame_channel(static_cast<std::size_t>(last - first + 2));
    for (std::int64_t i = first; i <= last && (!stalls || i < first + 2); ++i) channel.sender.send(coded_frame(i, 1));
    if (stalls) {
      std::lock_guard guard(mutex_);
      held_.push_back(std::move(channel.sender));
    }
    return av::FrameStream(std::move(channel.receiver), std::make_shared<std::atomic<bool>>(false));
  }

  std::optional<DecodedFrame> frame(const av::SourceTrack&, Time time) override {
    return coded_frame(time.flicks / kStreamFrame.flicks, 2);
  }

  std::vector<Call> calls() const {
    std::lock_guard guard(mutex_);
    return calls_;
  }

  void release() {
    std::lock_guard guard(mutex_);
    release_ = true;
    released_.notify_all();
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable released_;
  bool release_ = false;
  std::vector<Call> calls_;
  std::vector<av::FrameSender> held_;  // the open ends of stalled streams
};

struct StreamFixture {
  BuiltComposition composition;
  std::shared_ptr<CodedDecoder> decoder = std::make_shared<CodedDecoder>();
  RenderScene* scene = nullptr;

  StreamFixture() {
    auto made = std::make_shared<RenderScene>();
    made->frame_duration = kStreamFrame;
    scene = made.get();
    composition.scene = std::move(made);
    composition.duration = seconds(60);
  }

  // A clip on `lane` at [start, start + duration) reading `file` from `source_start`.
  SceneClip& place(std::size_t lane, const std::string& id, double start, double duration, double source_start = 0,
                   const std::string& file = "a.mov") {
    if (composition.lanes.size() <= lane) composition.lanes.resize(lane + 1);
    PlacedSegment segment;
    segment.source.path = "/media/" + file;
    segment.clip_id = id;
    segment.start = seconds(start);
    segment.duration = seconds(duration);
    composition.lanes[lane].push_back(segment);
    SceneClip& clip = scene->clips[id];
    clip.clip = Clip::create(ClipContent::media("med_" + id), seconds(start), seconds(duration));
    clip.clip.id = id;
    clip.clip.sourceStart = seconds(source_start);
    clip.media = MediaItem::with_id("med_" + id, file, MediaKind::video, MediaRole::other);
    return clip;
  }

  StreamSources sources(Time now, std::optional<std::chrono::nanoseconds> wait = std::nullopt) {
    return StreamSources(composition, now, composition.duration, wait, {decoder, nullptr});
  }
};

// How a clip reads its media: at a speed, frozen, or looping over media of the given length.
void set_timing(SceneClip& clip, double speed, bool frozen, std::optional<double> loop_media) {
  clip.clip.speed = speed;
  clip.clip.freezeFrame = frozen;
  if (!loop_media) return;
  clip.clip.loop = true;
  clip.media->duration = seconds(*loop_media);
}

TEST(StreamSources, StreamRanges) {
  struct Case {
    const char* name;
    double source_start, speed;
    bool frozen;
    std::optional<double> loop_media, delay;
    double t;
    double end;  // of reading
    Time want_start, want_duration;
  };
  // Each clip is at [10 s, 15 s) on the timeline.
  const Case cases[] = {
      {"plain", 1, 1, false, {}, {}, 10, 60, seconds(1), kStreamFrame + seconds(5)},
      {"from later on", 1, 1, false, {}, {}, 12, 60, seconds(3), kStreamFrame + seconds(3)},
      {"cut by the end of reading", 1, 1, false, {}, {}, 10, 12, seconds(1), kStreamFrame + seconds(2)},
      {"frozen", 4, 1, true, {}, {}, 12, 60, seconds(4), kStreamFrame},
      {"speed 2", 1, 2, false, {}, {}, 11, 60, seconds(3), kStreamFrame + seconds(8)},
      {"negative source start", -2, 1, false, {}, {}, 10, 60, Time{}, kStreamFrame + seconds(3)},
      {"picture delay", 1, 1, false, {}, 0.5, 10, 60, seconds(1.5), kStreamFrame + seconds(5)},
      // The loop runs over the media's end: the stream ends there (plus a frame); the next pass opens anew.
      {"loop over the end", 0, 1, false, 3, {}, 11, 60, seconds(1), kStreamFrame + seconds(2)},
      {"loop within one pass", 0, 1, false, 30, {}, 11, 60, seconds(1), kStreamFrame + seconds(4)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StreamFixture f;
    SceneClip& clip = f.place(0, "c1", 10, 5, c.source_start);
    set_timing(clip, c.speed, c.frozen, c.loop_media);
    if (c.delay) clip.media->pictureDelay = seconds(*c.delay);
    f.composition.duration = seconds(c.end);
    const StreamSources sources = f.sources(seconds(c.t));
    EXPECT_EQ(sources.stream_range(seconds(10), seconds(5), clip, seconds(c.t)),
              (StreamRange{c.want_start, c.want_duration}));
  }
}

TEST(StreamSources, OpensAheadTheFirstSegmentOfEachLaneInsideTheWindow) {
  StreamFixture f;
  f.composition.duration = seconds(5.5);
  f.place(0, "now", 0, 2);
  f.place(0, "at_window_end", 2, 2);  // exactly now + window: opened
  f.place(1, "first", 1, 0.5);
  f.place(1, "second", 1.5, 1);    // a second one in the window waits for a later call
  f.place(2, "starts_now", 0, 1);  // opened by `frame`, not ahead
  f.place(2, "past_window", 2.1, 1);
  f.place(3, "at_end", 5.5, 1);  // starts where reading ends
  StreamSources sources = f.sources(Time{});

  sources.open_ahead(Time{}, StreamSources::kWindow);
  EXPECT_TRUE(sources.has_stream(0, {seconds(2), 0, "at_window_end"}));
  EXPECT_TRUE(sources.has_stream(1, {seconds(1), 0, "first"}));
  EXPECT_FALSE(sources.has_stream(1, {seconds(1.5), 0, "second"}));
  EXPECT_FALSE(sources.has_stream(2, {Time{}, 0, "starts_now"}));
  EXPECT_FALSE(sources.has_stream(2, {seconds(2.1), 0, "past_window"}));
  sources.open_ahead(seconds(3.5), StreamSources::kWindow);
  EXPECT_FALSE(sources.has_stream(3, {seconds(5.5), 0, "at_end"}));
}

// A stream opened on a thread for a later pass of a looping clip is the one read there, not opened again.
TEST(StreamSources, AStreamOpenedForALaterLoopPassIsTakenOver) {
  struct Case {
    const char* name;
    double clip_start, source_start;
    double opened_at;  // ahead of the segment, or (at or inside it) as the viewer's seek opens it
    double read_at;
    std::int64_t pass, index;
  };
  // 3 s of media, looped.
  const Case cases[] = {
      {"ahead of a segment starting in the second pass", 5, 4, 4, 5, 1, 30},
      {"a seek into the third pass", 0, 0, 7, 7, 2, 30},
      {"a seek into the first pass", 0, 0, 1, 1, 0, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StreamFixture f;
    SceneClip& clip = f.place(0, "c", c.clip_start, 10, c.source_start);
    set_timing(clip, 1, false, 3);
    const PlacedSegment& segment = f.composition.lanes[0][0];
    StreamSources sources = f.sources(seconds(c.opened_at));
    if (c.opened_at < c.clip_start) {
      sources.open_ahead(seconds(c.opened_at), StreamSources::kWindow);
    } else {
      const StreamRange range = sources.stream_range(segment.start, segment.duration, clip, seconds(c.opened_at));
      std::optional<StreamHandoff> handoff = sources.open_on_thread(segment, range.start, range.duration);
      ASSERT_TRUE(handoff);
      sources.add_pending(0, StreamSources::stream_key(segment, clip, seconds(c.opened_at)), std::move(*handoff));
    }
    const StreamKey key = StreamSources::stream_key(segment, clip, seconds(c.read_at));
    EXPECT_EQ(key.pass, c.pass);
    EXPECT_TRUE(sources.has_stream(0, key));

    sources.set_now(seconds(c.read_at));
    EXPECT_EQ(shown(sources.frame(0)), (Shown{c.index, false}));
    EXPECT_EQ(f.decoder->calls().size(), 1u);
  }
}

TEST(StreamSources, ReadsForwardAndTakesOverTheStreamOpenedAhead) {
  StreamFixture f;
  f.place(0, "a", 0, 2, 0, "a.mov");
  f.place(0, "b", 2, 2, 10, "b.mov");
  StreamSources sources = f.sources(Time{});

  EXPECT_EQ(shown(sources.frame(0)), (Shown{0, false}));
  sources.set_now(seconds(1));
  EXPECT_EQ(shown(sources.frame(0)), (Shown{30, false}));
  sources.open_ahead(seconds(1), StreamSources::kWindow);
  sources.set_now(seconds(2));
  EXPECT_EQ(shown(sources.frame(0)), (Shown{300, false}));
  sources.set_now(seconds(3));
  EXPECT_EQ(shown(sources.frame(0)), (Shown{330, false}));

  const std::vector<CodedDecoder::Call> calls = f.decoder->calls();
  ASSERT_EQ(calls.size(), 2u);  // one stream a segment: b's was opened ahead and taken over
  EXPECT_EQ(calls[0].path, "a.mov");
  EXPECT_EQ(calls[1].path, "b.mov");
  EXPECT_EQ(calls[1].start, seconds(10));
  EXPECT_EQ(calls[1].duration, kStreamFrame + seconds(2));
  EXPECT_FALSE(sources.failed(0));
}

// A lane left unread for a while (an export leaves out a layer a covering clip hides) is opened again where it is
// read next, instead of decoding everything it missed; a short gap is read forward as before. The same holds
// for a stream opened ahead for a segment whose first reading comes long after its start.
TEST(StreamSources, ALaneReadAgainFarLaterOpensAgainThere) {
  struct Case {
    const char* name;
    bool opened_ahead;   // the clip starts at 2 s and its stream was opened ahead at 1 s; else it starts at 0 s,
                         // read there first
    double read_at;      // after every frame's time up to it was set
    std::int64_t index;  // the source frame shown
    std::size_t calls;   // streams opened in all
    double last_start;   // where the last one starts in the source
  };
  const Case cases[] = {
      {"a short gap is read forward", false, 1.5, 45, 1, 0},
      {"a long gap opens again", false, 2.5, 75, 2, 2.5},
      {"opened ahead, read soon after its start", true, 3, 30, 1, 0},
      {"opened ahead, read long after its start", true, 5, 90, 2, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StreamFixture f;
    f.place(0, "a", c.opened_ahead ? 2 : 0, 8);
    StreamSources sources = f.sources(Time{});
    if (c.opened_ahead) {
      sources.set_now(seconds(1));
      sources.open_ahead(seconds(1), StreamSources::kWindow);
      // The stream ahead is opened on a thread of its own: it is counted once it has been asked for.
      for (int waited = 0; f.decoder->calls().empty() && waited < 5000; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } else {
      EXPECT_EQ(shown(sources.frame(0)), (Shown{0, false}));
    }
    for (Time t = sources.now() + kStreamFrame; t <= seconds(c.read_at); t += kStreamFrame) sources.set_now(t);
    EXPECT_EQ(shown(sources.frame(0)), (Shown{c.index, false}));
    const std::vector<CodedDecoder::Call> calls = f.decoder->calls();
    ASSERT_EQ(calls.size(), c.calls);
    EXPECT_TRUE(std::any_of(calls.begin(), calls.end(),
                            [&](const CodedDecoder::Call& call) { return call.start == seconds(c.last_start); }));
  }
}

TEST(StreamSources, PositionsOfLoopsFreezesSpeedsAndNegativeStarts) {
  struct Case {
    const char* name;
    double source_start, speed;
    bool frozen;
    std::optional<double> loop_media;
    std::vector<std::pair<double, std::int64_t>> frames;  // time, frame shown
    std::size_t streams;
  };
  const Case cases[] = {
      // Each pass of a 3 s loop reads a stream of its own from the media's start.
      {"loop", 0, 1, false, 3, {{0, 0}, {2.9, 87}, {3, 0}, {4, 30}, {6.5, 15}}, 3},
      {"frozen", 4, 1, true, {}, {{0, 120}, {1, 120}, {5, 120}}, 1},
      {"speed 2", 1, 2, false, {}, {{0, 30}, {1, 90}, {2.5, 180}}, 1},
      {"negative position", -1, 1, false, {}, {{0, 0}, {0.5, 0}, {2, 30}}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StreamFixture f;
    SceneClip& clip = f.place(0, "c", 0, 10, c.source_start);
    set_timing(clip, c.speed, c.frozen, c.loop_media);
    StreamSources sources = f.sources(Time{});
    for (const auto& [time, index] : c.frames) {
      sources.set_now(seconds(time));
      EXPECT_EQ(shown(sources.frame(0)), (Shown{index, false})) << time;
    }
    EXPECT_EQ(f.decoder->calls().size(), c.streams);
    if (c.frozen) {
      EXPECT_EQ(f.decoder->calls()[0].duration, kStreamFrame);
    }
  }
}

TEST(StreamSources, GivesNothingOutsideSegments) {
  StreamFixture f;
  f.place(0, "a", 1, 1);
  StreamSources sources = f.sources(Time{});
  EXPECT_EQ(sources.frame(0), std::nullopt);  // before the segment
  EXPECT_EQ(sources.frame(7), std::nullopt);  // no such lane
  sources.set_now(seconds(2));
  EXPECT_EQ(sources.frame(0), std::nullopt);  // at its end
}

TEST(StreamSources, WithoutAWaitLimitAStreamThatFailsFallsBackToSingleFrames) {
  StreamFixture f;
  f.place(0, "a", 0, 5, 0, "broken.mov");
  StreamSources sources = f.sources(Time{});
  sources.open_ahead(Time{}, StreamSources::kWindow);
  sources.set_now(seconds(1));
  EXPECT_EQ(shown(sources.frame(0)), (Shown{30, true}));
  EXPECT_FALSE(sources.failed(0));
  EXPECT_EQ(sources.take_failure(), std::nullopt);
}

TEST(StreamSources, AWaitLimitTurnsASourceThatNeverOpensIntoOneSentence) {
  StreamFixture f;
  f.place(0, "a", 0, 5, 0, "never.mov");
  f.place(1, "b", 0, 5, 0, "stalls.mov");
  StreamSources sources = f.sources(Time{}, std::chrono::milliseconds(250));

  EXPECT_EQ(sources.frame(0), std::nullopt);
  EXPECT_TRUE(sources.failed(0));
  const std::string never =
      "never.mov didn't open within 0 seconds. Check that the file plays, isn't still being copied, and that its "
      "disk is connected";
  EXPECT_EQ(sources.failure(), never);

  // A later stall keeps the first sentence.
  EXPECT_EQ(shown(sources.frame(1)), (Shown{0, false}));
  sources.set_now(seconds(1));
  EXPECT_EQ(sources.frame(1), std::nullopt);
  EXPECT_EQ(sources.take_failure(), never);

  // Once taken, the next failure is recorded.
  sources.set_now(seconds(2));
  EXPECT_EQ(sources.frame(1), std::nullopt);
  EXPECT_EQ(sources.take_failure(),
            "stalls.mov stopped giving frames for 0 seconds. Check that the file plays, isn't still being copied, "
            "and that its disk is connected");
  f.decoder->release();
}

TEST(StreamSources, TheSentenceNamesTheWholeSecondsOfTheLimit) {
  StreamFixture f;
  f.place(0, "a", 0, 5);
  const StreamSources limited = f.sources(Time{}, std::chrono::seconds(20) + std::chrono::milliseconds(700));
  limited.fail("/Volumes/Disk/take 3.mov", StreamSources::kDidNotOpen);
  limited.fail("/other.mov", StreamSources::kStoppedGiving);
  EXPECT_EQ(limited.failure(),
            "take 3.mov didn't open within 20 seconds. Check that the file plays, isn't still being copied, and that "
            "its disk is connected");
}

TEST(StreamSources, DecodesStillsOfUpcomingClipsAheadOnce) {
  StreamFixture f;
  f.place(0, "a", 0, 5);
  SceneClip& still = f.scene->clips["picture"];
  still.clip = Clip::create(ClipContent::media("med_p"), seconds(1), seconds(2));
  still.still = "/media/picture.png";
  SceneClip& later = f.scene->clips["later"];
  later.clip = Clip::create(ClipContent::media("med_l"), seconds(3), seconds(2));
  later.still = "/media/later.png";

  auto decoded = std::make_shared<std::atomic<int>>(0);
  auto stills = std::make_shared<StillImages>(
      [decoded](const std::filesystem::path&) -> std::optional<av::stills::StillImage> {
        decoded->fetch_add(1);
        return std::nullopt;
      },
      [](const std::filesystem::path&) { return std::optional<std::pair<std::uint32_t, std::uint32_t>>(); });
  StreamSources sources(f.composition, Time{}, f.composition.duration, std::nullopt, {f.decoder, stills});
  sources.open_ahead(Time{}, StreamSources::kWindow);
  sources.open_ahead(Time{}, StreamSources::kWindow);
  for (int i = 0; i < 500 && decoded->load() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(decoded->load(), 1);  // the picture once; the later clip is outside the window
}

}  // namespace
}  // namespace corvelin::render
