/*
 * Exercises the path from a raw screen sample to a take, first with hand-made samples and a
 * hand-driven inner feed, then with real captures of windows the X fixture maps. `TakeSide` stands
 * at the receiving end: pictures and stills land in its mailbox, and the reason a capture ended
 * lands in its movie queue. The sharing test counts starts of the inner feed to show that preview,
 * tap and take use one capture. The real captures deliver while the test thread waits, so those
 * tests poll with a deadline before they judge what arrived.
 */
#include "record/screen/screen_feed.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <thread>

#include "record/capture/preview/preview_sink.h"
#include "record/screen/screen_source.h"
#include "record/screen/testing/hand_screen.h"
#include "record/screen/testing/xvfb_fixture.h"
#include "record/take/testing/manual_take_clock.h"

namespace corvelin::record::screen {
namespace {

using namespace std::chrono_literals;

// A take's receiving state with a movie queue behind it.
struct TakeSide {
  std::shared_ptr<ScreenSourceShared> shared = std::make_shared<ScreenSourceShared>(3);
  std::shared_ptr<MovieQueue> queue = std::make_shared<MovieQueue>(std::make_shared<ManualTakeClock>(), 100, 100);

  // The queue has to be the sink before anything is delivered, because `ends` finds the reasons
  // only there.
  TakeSide() { shared->sink = queue; }
  ScreenDeliver deliver() const { return ScreenDeliver::to_source(shared); }
  // Read under the mailbox lock because a running capture may be adding pictures while a test
  // polls.
  std::size_t pictures() {
    const std::lock_guard lock(shared->mailbox_mutex);
    return shared->mailbox.captured.size();
  }
  std::size_t stills() {
    const std::lock_guard lock(shared->mailbox_mutex);
    return shared->mailbox.stills.size();
  }
  // An end without a reason is listed as "-", so it still counts as an end and can't pass for a
  // clean stop.
  std::vector<std::string> ends() {
    std::vector<std::string> reasons;
    for (const auto& item : queue_items(*queue))
      if (const auto* ended = std::get_if<queue_item::Ended>(&item)) reasons.push_back(ended->reason.value_or("-"));
    return reasons;
  }
};

TEST(ScreenOutput, SortsSamplesIntoPicturesStillsAndIgnoredOnes) {
  // 64 bytes make four rows of 16 bytes, which is four BGRA pixels a row with no padding.
  std::vector<std::uint8_t> pixels(16 * 4, 0xFF);
  const BgraImage image{pixels.data(), pixels.size(), 16, 4, 4};
  struct Case {
    const char* name;
    ScreenSample sample;
    std::size_t pictures, stills, ignored;
  };
  // The last three numbers are the expected pictures, stills and ignored samples; each case raises
  // exactly one of them. A picture needs the complete status, pixels and a real time together, so
  // the last three cases each take one of these away.
  const Case cases[] = {
      {"a complete picture", {2.0, kFrameComplete, &image}, 1, 0, 0},
      {"idle", {2.0, 1, nullptr}, 0, 1, 0},
      {"blank", {2.0, 2, nullptr}, 0, 1, 0},
      {"suspended", {2.0, 3, nullptr}, 0, 1, 0},
      {"started", {2.0, 4, nullptr}, 0, 0, 1},
      {"an unknown status", {2.0, 9, nullptr}, 0, 0, 1},
      {"no status", {2.0, std::nullopt, &image}, 0, 0, 1},
      {"complete without pixels", {2.0, kFrameComplete, nullptr}, 0, 0, 1},
      {"a time that is not a number", {std::numeric_limits<double>::quiet_NaN(), kFrameComplete, &image}, 0, 0, 1},
  };
  for (const Case& c : cases) {
    // A new take for each case starts the counts at zero, so one case can't hide another's
    // miscount.
    TakeSide take;
    ScreenOutput output(take.deliver(), screen_target::Display{1, {}}, std::make_shared<std::atomic<bool>>(false), "");
    output.sample(c.sample);
    EXPECT_EQ(take.pictures(), c.pictures) << c.name;
    EXPECT_EQ(take.stills(), c.stills) << c.name;
    EXPECT_EQ(take.shared->ignored_samples.load(), c.ignored) << c.name;
  }
  TakeSide take;
  ScreenOutput output(take.deliver(), screen_target::Display{1, {}}, std::make_shared<std::atomic<bool>>(false), "");
  output.sample({2.0, kFrameComplete, &image});
  const std::lock_guard lock(take.shared->mailbox_mutex);
  // The sample's 2.0 is in seconds, while the mailbox holds ticks, so the expected value is twice
  // `Time::per_second`.
  EXPECT_EQ(take.shared->mailbox.captured.front().time, Time{2 * Time::per_second})
      << "host seconds on the take's grid";
}

TEST(ScreenOutput, AStopByItselfIsALossUnlessTheOwnerStopped) {
  struct Case {
    const char* name;
    ScreenTarget target;
    bool owner_stopping;
    int code;
    std::vector<std::string> ends;
  };
  // No display opens at this name, so the recorded thing is not there any more.
  const Case cases[] = {
      {"the owner stops", screen_target::Window{5}, true, kWindowClosed, {}},
      {"a window gone", screen_target::Window{5}, false, 99, {"The window being recorded was closed."}},
      {"a display gone", screen_target::Display{5, {}}, false, 99, {"The display being recorded went away."}},
      {"the connection lost",
       screen_target::Display{5, {}},
       false,
       kConnectionLost,
       {"The X display connection was lost."}},
  };
  // Code 99 shows the target check at work: since the target can't be found, its own sentence
  // replaces the stream's. A lost connection keeps its sentence although the display can't be
  // opened here either, and an owner's stop reports nothing even with the window-closed code.
  for (const Case& c : cases) {
    TakeSide take;
    ScreenOutput output(take.deliver(), c.target, std::make_shared<std::atomic<bool>>(c.owner_stopping),
                        "/nowhere/at-all:0");
    output.stopped(stop_reason(c.code, {}), c.code);
    EXPECT_EQ(take.ends(), c.ends) << c.name;
  }
}

class KeptPreview final : public PreviewSink {
 public:
  // Always due, so `offered` counts every picture the hub passes on, with none dropped for pacing.
  bool due(Time) override { return true; }
  void offer_nv12(std::uint32_t, std::uint32_t, Time, std::span<const std::uint8_t>, std::size_t,
                  std::span<const std::uint8_t>, std::size_t) override {}
  void offer_bgra(std::uint32_t width, std::uint32_t height, Time, std::span<const std::uint8_t> bytes,
                  std::size_t bytes_per_row) override {
    ++offered;
    // The bytes must cover whole rows including padding, and a row may be longer than the four
    // bytes a pixel needs but never shorter.
    EXPECT_EQ(bytes.size(), bytes_per_row * height);
    EXPECT_GE(bytes_per_row, std::size_t{width} * 4);
  }
  int offered = 0;
};

class CountingScreenTap final : public ScreenTap {
 public:
  void frame(const BgraImage&, Time) override { ++frames; }
  int frames = 0;
};

TEST(SharedScreenFeed, ThePreviewTheTapAndABorrowingTakeShareOneCapture) {
  auto inner = std::make_shared<HandScreen>();
  auto shared = SharedScreenFeed::create(inner);
  auto preview = std::make_shared<KeptPreview>();
  auto tap = std::make_shared<CountingScreenTap>();
  shared->set_tap(tap);
  EXPECT_TRUE(shared->has_tap(tap));
  ASSERT_TRUE(shared->preview(preview));
  TakeSide take;
  // The preview already runs the feed, so the borrow joins it and the start count stays at 1.
  ASSERT_TRUE(shared->start(take.deliver()));
  EXPECT_EQ(inner->starts, 1);
  inner->picture(8, 8, Time{1});
  // Tap pictures travel by their own call, apart from `frame_pixels`, so the tap has to be fed
  // separately here.
  inner->receiver->tap(BgraImage{}, Time{1});
  inner->receiver->still(Time{2});
  EXPECT_EQ(preview->offered, 1);
  EXPECT_EQ(tap->frames, 1);
  EXPECT_EQ(take.pictures(), 1u);
  EXPECT_EQ(take.stills(), 1u);
  ASSERT_TRUE(shared->keep_windows_out({4, 5}));
  EXPECT_EQ(inner->kept_out, (std::vector<std::vector<std::uint32_t>>{{4, 5}}));

  // Giving the feed back ends only the loan; the inner feed stops later, when the preview goes
  // too.
  shared->stop();
  EXPECT_TRUE(inner->running()) << "the room still previews";
  inner->picture(8, 8, Time{3});
  EXPECT_EQ(take.pictures(), 1u) << "the take gave it back";
  // Two ends in a row check that the first reason stays: "second" must not replace it in `gone`.
  inner->receiver->gone("first");
  inner->receiver->gone("second");
  EXPECT_EQ(shared->gone(), "first");
  EXPECT_TRUE(take.ends().empty()) << "no take borrows it now";
  shared->stop_preview();
  EXPECT_FALSE(inner->running());
  // Once the feed has ended, both ways in fail with the kept reason and never reach the inner
  // feed, which is why its start count is still 1 below.
  EXPECT_EQ(shared->preview(preview).error(), "first");
  EXPECT_EQ(shared->start(take.deliver()).error(), "first");
  EXPECT_EQ(inner->starts, 1);
}

class ScreenCaptureFeeds : public XvfbClientTest {};

TEST_F(ScreenCaptureFeeds, KeepingWindowsOutChangesTheRunningFilterOnlyWhenTheListChanges) {
  const std::uint32_t a = client->map({0, 0, 100, 100, 0xFF0000});
  const std::uint32_t b = client->map({200, 0, 100, 100, 0x00FF00});
  auto feed = ScreenCaptureFeed::create(screen_target::Display{display_id, {a}}, options);
  ASSERT_TRUE(feed) << feed.error();
  EXPECT_EQ((*feed)->size(), std::pair(1920u, 1080u));
  TakeSide take;
  ASSERT_TRUE((*feed)->start(take.deliver()));
  // The comparison is with the list kept out now, at first the {a} given to `create`. Of the three
  // calls only the first {a, b} differs from it, which makes one filter change.
  ASSERT_TRUE((*feed)->keep_windows_out({a}));
  EXPECT_EQ((*feed)->stream_filter_changes(), 0u) << "the same list";
  ASSERT_TRUE((*feed)->keep_windows_out({a, b}));
  ASSERT_TRUE((*feed)->keep_windows_out({a, b}));
  EXPECT_EQ((*feed)->stream_filter_changes(), 1u);
  EXPECT_EQ((*feed)->target(), ScreenTarget(screen_target::Display{display_id, {a, b}}));

  // Another display and another kind of target are both refused, and the target read afterwards
  // must still be the one with {a, b}.
  const auto refused = (*feed)->refilter(screen_target::Display{display_id + 1, {}}, std::nullopt);
  EXPECT_EQ(refused.error(), "A capture can only change what it keeps out, not what it records.");
  EXPECT_EQ((*feed)->refilter(screen_target::Window{a}, std::nullopt).error(),
            "A capture can only change what it keeps out, not what it records.");
  EXPECT_EQ((*feed)->target(), ScreenTarget(screen_target::Display{display_id, {a, b}})) << "nothing changed";
  // The capture delivers all the while; a busy machine may take a while over its first picture.
  const auto until = std::chrono::steady_clock::now() + 10s;
  while (take.pictures() == 0 && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(5ms);
  (*feed)->stop();
  EXPECT_TRUE(take.ends().empty()) << "stopping is no loss";
  EXPECT_GT(take.pictures(), 0u);
}

TEST_F(ScreenCaptureFeeds, AClosedWindowEndsTheTakesSourceWithItsSentence) {
  const std::uint32_t window = client->map({0, 0, 320, 240, 0x0000FF, "recorded"});
  options.rate = 30;
  auto feed = ScreenCaptureFeed::create(screen_target::Window{window}, options);
  ASSERT_TRUE(feed) << feed.error();
  TakeSide take;
  ASSERT_TRUE((*feed)->start(take.deliver()));
  ASSERT_TRUE((*feed)->keep_windows_out({1, 2})) << "a window capture keeps nothing out";
  EXPECT_EQ((*feed)->stream_filter_changes(), 0u);
  // Both waits below share this deadline, so a slow first picture leaves less time for noticing
  // the closed window.
  const auto until = std::chrono::steady_clock::now() + 5s;
  while (take.pictures() == 0 && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(5ms);
  // Taken before the window is destroyed, so the measured time covers the whole way from the
  // request to the take's end. The 34 ms in the limit is just over one picture's interval at the
  // rate of 30 set above.
  const auto closed_at = std::chrono::steady_clock::now();
  client->destroy(window);
  while (!take.shared->ended.load() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(1ms);
  EXPECT_LT(std::chrono::steady_clock::now() - closed_at, 250ms + 34ms);
  // The list must hold exactly one entry, so an end reported twice would fail here as well.
  EXPECT_EQ(take.ends(), std::vector<std::string>{"The window being recorded was closed."});
  (*feed)->stop();
}

}  // namespace
}  // namespace corvelin::record::screen
