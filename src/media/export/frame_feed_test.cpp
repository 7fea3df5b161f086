#include "media/export/frame_feed.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <tuple>
#include <vector>

namespace corvelin::render::frame_feed {
namespace {

// In flicks, 705'600'000 to the second: 705'600'000 / 30 = 23'520'000.
constexpr Time kStep{23'520'000};  // 30 frames a second
// Differs from kStep on purpose of the checks: an encoded duration of 11 shows that the plan's
// frame_duration went through, not the grid step.
constexpr Time kFrameDuration{11};

// The last two numbers sit on either side of the 64-bit limit: 18446744073709551615 is 2^64 - 1
// and is taken as it is, while the twenty nines no longer fit and fall back to 3. Spaces, a second
// sign and a fraction make the whole value invalid; no leading part of it is used.
TEST(FrameFeed, FramesInFlightFromTheEnvironment) {
  const std::vector<std::pair<const char*, std::size_t>> cases = {{nullptr, 3},
                                                                  {"", 3},
                                                                  {"-2", 3},
                                                                  {"abc", 3},
                                                                  {"3.5", 3},
                                                                  {"0", 1},
                                                                  {"1", 1},
                                                                  {"+8", 8},
                                                                  {"16", 16},
                                                                  {"+", 3},
                                                                  {" 4", 3},
                                                                  {"4 ", 3},
                                                                  {"++4", 3},
                                                                  {"99999999999999999999", 3},
                                                                  {"18446744073709551615", 18446744073709551615ull}};
  for (const auto& [text, count] : cases) EXPECT_EQ(frames_in_flight(text), count) << (text ? text : "unset");
}

// Counts the frames it composes; one time may fail.
struct FakeComposer final : Composer {
  // Holds the times composed successfully, since compose returns on a failure before it adds one.
  std::vector<Time> times;
  std::optional<Time> fails_at;
  // Called on the composing thread with the frame's index from 0, after its time is recorded, so a
  // test can block composing at a chosen frame.
  std::function<void(std::size_t)> on_compose;

  Result<image::Image, RenderError> compose(Time time) override {
    // An empty fails_at equals no time, so by default nothing fails.
    if (fails_at == time) return unexpected(RenderError{RenderError::ExportFailed{"a.mov didn't open"}});
    times.push_back(time);
    if (on_compose) on_compose(times.size() - 1);
    return image::Image();
  }
};

// Submitted frames are numbered; their pictures carry the number as their time, a redrawn one 1000 + the number.
struct FakeGpu final : Gpu {
  struct Pending final : PendingPicture {
    FakeGpu& gpu;
    std::size_t index;
    Pending(FakeGpu& g, std::size_t i) : gpu(g), index(i) {}
    Result<Picture, std::string> finish() override {
      // Announces that frame 0 is being waited for before blocking on the gate. The promise can be
      // set once, so a FakeGpu with a gate serves a single run.
      if (gpu.gate && index == 0) {
        gpu.finishing.set_value();
        gpu.gate->wait();
      }
      ++gpu.finished;
      // Set before the failure is decided, and on the waiting thread: redraw gets an image but no
      // index, and reads the number from here.
      last_failed = index;
      if (gpu.fails.contains(index)) return unexpected(std::string("device lost"));
      DecodedFrame frame;
      frame.time = static_cast<double>(index);
      return Picture(std::move(frame));
    }
  };

  std::set<std::size_t> fails;
  bool redraw_fails = false;
  std::optional<std::shared_future<void>> gate;  // holds back frame 0's picture
  std::promise<void> finishing;                  // frame 0 is being finished
  std::atomic<int> finished{0};
  // Gives the next frame its number; setting it back to 0 lets the same FakeGpu number a second
  // run from the start.
  std::size_t submitted = 0;
  // Frames are waited for on several threads at once, and a failed one is drawn again on the thread that waited.
  static thread_local std::size_t last_failed;

  Result<std::unique_ptr<PendingPicture>, std::string> submit(const image::Image&, bool) override {
    return std::unique_ptr<PendingPicture>(std::make_unique<Pending>(*this, submitted++));
  }
  Result<DecodedFrame, std::string> redraw(const image::Image&) override {
    if (redraw_fails) return unexpected(std::string("still lost"));
    DecodedFrame frame;
    frame.time = 1000.0 + static_cast<double>(last_failed);
    return frame;
  }
};

thread_local std::size_t FakeGpu::last_failed = 0;

struct FakePictures final : Pictures {
  std::mutex mutex;
  std::vector<std::tuple<double, Time, Time>> encoded;  // picture, time, duration
  int progress = 0;

  void encode(const Picture& picture, Time time, Time duration) override {
    const std::lock_guard lock(mutex);
    encoded.emplace_back(std::get<DecodedFrame>(picture).time, time, duration);
  }
  void note_progress() override { ++progress; }
};

// Passes `start` a second time as the hold time, so pictures before the range are the held ones.
Plan plan_of(Time read_from, Time start, Time duration, std::size_t in_flight = 3) {
  return Plan{read_from, start, duration, start, kStep, kFrameDuration, in_flight, false};
}

Time frames(std::int64_t n) { return Time{n * kStep.flicks}; }

// In the third case reading starts at frame 5, so picture 5 is frame 10, the last before the start
// 1'000 flicks past it. It moves to the start and lasts until frame 11: 23'520'000 - 1'000 =
// 23'519'000 flicks. In the fourth, frame 10 lies exactly on the start, so frame 9's held picture
// gives way to it. In the fifth no later frame bounds the held picture, which takes the plan's
// frame duration.
TEST(FrameFeed, FramesOnTheGridAndTheHeldFirstPicture) {
  using Encoded = std::vector<std::tuple<double, Time, Time>>;
  // Small against a step, so it takes a time off the grid without reaching the next frame. After a
  // first frame at 1'000 the second is at frames(1), not at 1'000 plus a step.
  const Time off{1'000};
  struct Case {
    const char* name;
    Plan plan;
    std::vector<Time> composed;
    Encoded encoded;
  };
  const Case cases[] = {
      {"read from the start on the grid",
       plan_of(frames(10), frames(10), frames(3)),
       {frames(10), frames(11), frames(12)},
       {{0, frames(10), kFrameDuration}, {1, frames(11), kFrameDuration}, {2, frames(12), kFrameDuration}}},
      {"a read start off the grid",
       plan_of(off, Time{}, frames(3)),
       {off, frames(1), frames(2)},
       {{0, off, kFrameDuration}, {1, frames(1), kFrameDuration}, {2, frames(2), kFrameDuration}}},
      {"read from five frames before an off-grid start: the last early picture opens the movie",
       plan_of(frames(5), frames(10) + off, frames(3)),
       {frames(5), frames(6), frames(7), frames(8), frames(9), frames(10), frames(11), frames(12), frames(13)},
       {{5, frames(10) + off, frames(11) - (frames(10) + off)},
        {6, frames(11), kFrameDuration},
        {7, frames(12), kFrameDuration},
        {8, frames(13), kFrameDuration}}},
      {"a held picture at the very time of the first frame is dropped",
       plan_of(frames(5), frames(10), frames(2), 1),
       {frames(5), frames(6), frames(7), frames(8), frames(9), frames(10), frames(11)},
       {{5, frames(10), kFrameDuration}, {6, frames(11), kFrameDuration}}},
      {"no frame at or after the start: the held picture once at the start",
       plan_of(frames(9), frames(10) + off, off),
       {frames(9), frames(10)},
       {{1, frames(10) + off, kFrameDuration}}},
      {"an empty range", plan_of(frames(10), frames(10), Time{}), {}, {}},
  };
  for (const Case& c : cases) {
    FakeComposer composer;
    FakeGpu gpu;
    FakePictures pictures;
    // Both seams are empty functions here, which throw when called, so a run has to do without
    // them.
    ASSERT_TRUE(run(c.plan, composer, gpu, pictures, {})) << c.name;
    EXPECT_EQ(composer.times, c.composed) << c.name;
    EXPECT_EQ(pictures.encoded, c.encoded) << c.name;
    // Progress counts composed frames, including those held or dropped: the third case notes 9
    // while encoding 4 pictures.
    EXPECT_EQ(pictures.progress, static_cast<int>(c.composed.size())) << c.name;
  }
}

TEST(FrameFeed, AFrameTheGpuFailsIsDrawnOnceMore) {
  FakeComposer composer;
  FakeGpu gpu;
  gpu.fails = {1};
  FakePictures pictures;
  std::vector<std::string> said;
  ASSERT_TRUE(run(plan_of(Time{}, Time{}, frames(3)), composer, gpu, pictures,
                  {nullptr, [&](std::string_view line) { said.emplace_back(line); }}));
  EXPECT_EQ(said, std::vector<std::string>{"ci: a frame failed on the GPU (device lost); drawing it again\n"});
  ASSERT_EQ(pictures.encoded.size(), 3u);
  // Frame 1 failed, so its redrawn picture carries 1000 + 1 and still takes the second place.
  EXPECT_EQ(std::get<0>(pictures.encoded[1]), 1001.0);

  FakeComposer again;
  gpu.redraw_fails = true;
  // Restarts the numbering so that `fails` hits frame 1 of the second run as well; this time the
  // redraw fails too, and its message, not the first one, ends the export.
  gpu.submitted = 0;
  FakePictures none;
  EXPECT_EQ(run(plan_of(Time{}, Time{}, frames(3)), again, gpu, none, {}).error(),
            RenderError{RenderError::Compositor{"still lost"}});
}

TEST(FrameFeed, TraceLineOnSuccessOnly) {
  for (const bool fails : {false, true}) {
    FakeComposer composer;
    if (fails) composer.fails_at = frames(2);
    FakeGpu gpu;
    FakePictures pictures;
    std::vector<std::string> said;
    Plan plan = plan_of(Time{}, Time{}, frames(4), 5);
    plan.trace = true;
    const auto result =
        run(plan, composer, gpu, pictures, {nullptr, [&](std::string_view l) { said.emplace_back(l); }});
    if (fails) {
      EXPECT_EQ(result.error(), RenderError{RenderError::ExportFailed{"a.mov didn't open"}});
      EXPECT_TRUE(said.empty());
      // Frames 0 and 1 were composed before the failure at frame 2 and still reach the encoder
      // before the run returns the error.
      EXPECT_EQ(pictures.encoded.size(), 2u);
      continue;
    }
    ASSERT_TRUE(result);
    ASSERT_EQ(said.size(), 1u);
    EXPECT_TRUE(said[0].starts_with("export feed: 5 frames in ")) << said[0];
    // The seconds differ from run to run, so the line is compared in pieces around them.
    EXPECT_NE(said[0].find(" s: compose "), std::string::npos);
    // The pending pictures keep the default drawn() and drawn_in_part(), hence the two zeros.
    EXPECT_TRUE(said[0].ends_with(" s (5 in flight, 0 handed on, 0 drawn in part)\n")) << said[0];
  }
}

TEST(FrameFeed, ACancelDropsTheFramesNotYetHandedOn) {
  std::promise<void> open;
  FakeGpu gpu;
  gpu.gate = open.get_future().share();
  // Atomic because the composing thread sets it while the feed may ask for it on another thread.
  std::atomic<bool> stop{false};
  std::future<void> finishing = gpu.finishing.get_future();
  FakeComposer composer;
  composer.on_compose = [&](std::size_t n) {
    // Frame 0 is being waited for and the frames after it are in flight: stop, then let frame 0 finish.
    if (n == 3) {
      finishing.wait();
      // Stop has to be set before the gate opens; the other way round, frame 0 could finish and be
      // encoded before the cancel is seen.
      stop = true;
      open.set_value();
    }
  };
  FakePictures pictures;
  ASSERT_TRUE(run(plan_of(Time{}, Time{}, frames(100)), composer, gpu, pictures, {[&] { return stop.load(); }, {}}));
  EXPECT_EQ(composer.times.size(), 4u);
  // A bound rather than an exact count, as it depends on the threads how many of frames 0, 1 and 2
  // are waited for.
  EXPECT_LE(gpu.finished, 3);
  EXPECT_TRUE(pictures.encoded.empty());
}

// Pictures that are ready out of order: frame 0's only once every other frame in flight has been waited for,
// which a hand-off that waits for one frame at a time never reaches. The encoder still gets them in order, and no
// more frames are submitted than the frames in flight and the one being handed on.
TEST(FrameFeed, FramesReadyOutOfOrderGoToTheEncoderInOrder) {
  // One mutex guards these fields, so `submitted - handed` is taken from a consistent pair and
  // can't wrap below zero.
  struct Shared {
    std::mutex mutex;
    std::condition_variable changed;
    std::set<std::size_t> ready;
    std::size_t submitted = 0;
    std::size_t handed = 0;
    std::size_t most_in_flight = 0;
    bool zero_waited_beside_the_others = false;
  };
  // The base is written with its namespace because the local struct has the same name and hides
  // it.
  struct Gpu final : frame_feed::Gpu {
    Shared& shared;
    std::size_t others;  // the frames ready before frame 0
    Gpu(Shared& s, std::size_t o) : shared(s), others(o) {}
    struct Pending final : PendingPicture {
      Gpu& gpu;
      std::size_t index;
      Pending(Gpu& g, std::size_t i) : gpu(g), index(i) {}
      Result<Picture, std::string> finish() override {
        Shared& s = gpu.shared;
        std::unique_lock lock(s.mutex);
        if (index == 0) {
          // The wait releases the lock, which lets the other frames enter finish() and add
          // themselves. If they don't come within 20 seconds it yields false, so a feed that waits
          // for one frame at a time fails the test instead of hanging it.
          s.zero_waited_beside_the_others =
              s.changed.wait_for(lock, std::chrono::seconds(20), [&] { return s.ready.size() >= gpu.others; });
        }
        s.ready.insert(index);
        s.changed.notify_all();
        DecodedFrame frame;
        frame.time = static_cast<double>(index);
        return Picture(std::move(frame));
      }
    };
    Result<std::unique_ptr<PendingPicture>, std::string> submit(const image::Image&, bool) override {
      const std::lock_guard lock(shared.mutex);
      const std::size_t index = shared.submitted++;
      // Counts the frame just submitted, and those not yet encoded, the one being handed on among
      // them.
      shared.most_in_flight = std::max(shared.most_in_flight, shared.submitted - shared.handed);
      return std::unique_ptr<PendingPicture>(std::make_unique<Pending>(*this, index));
    }
    Result<DecodedFrame, std::string> redraw(const image::Image&) override {
      // No frame fails in this test, so a redraw would be a mistake and its error would end the
      // run.
      return unexpected(std::string("not asked"));
    }
  };
  struct Counted final : Pictures {
    Shared& shared;
    std::vector<double> order;
    explicit Counted(Shared& s) : shared(s) {}
    void encode(const Picture& picture, Time, Time) override {
      const std::lock_guard lock(shared.mutex);
      order.push_back(std::get<DecodedFrame>(picture).time);
      ++shared.handed;
    }
    void note_progress() override {}
  };
  // With 24 frames even the largest setting, 6 in flight and one handed on, fills up well before
  // the range ends.
  for (const std::size_t in_flight : {1, 2, 3, 6}) {
    SCOPED_TRACE(in_flight);
    Shared shared;
    Gpu gpu(shared, in_flight);
    Counted pictures(shared);
    FakeComposer composer;
    ASSERT_TRUE(run(plan_of(Time{}, Time{}, frames(24), in_flight), composer, gpu, pictures, {}));
    EXPECT_TRUE(shared.zero_waited_beside_the_others);
    std::vector<double> expected(24);
    for (std::size_t i = 0; i < expected.size(); ++i) expected[i] = static_cast<double>(i);
    EXPECT_EQ(pictures.order, expected);
    // Equality holds because frame 0 waits for `in_flight` others: with 3, frames 0 to 3 are
    // submitted before anything is encoded, 4 - 0 = 4, and the feed's bound allows no fifth.
    EXPECT_EQ(shared.most_in_flight, in_flight + 1);
  }
}

// With a zero step the frame time would stop advancing and the range would not end, so the run has
// to fail before the first frame is composed.
TEST(FrameFeed, AGridOfNothingIsRefused) {
  FakeComposer composer;
  FakeGpu gpu;
  FakePictures pictures;
  Plan plan = plan_of(Time{}, Time{}, frames(3));
  plan.step = Time{};
  EXPECT_FALSE(run(plan, composer, gpu, pictures, {}));
  EXPECT_TRUE(composer.times.empty());
}

}  // namespace
}  // namespace corvelin::render::frame_feed
