/*
 * Captures scrolls of small loopback pages through `session_capture` and checks both the returned
 * record and the movie file, which ffprobe reads. The three pages share one body and differ only
 * in a script that runs first: none, one that stops the paint signal, and one that makes scrolling
 * fail after a while. The tests cover a full scroll, a scroll without paint signals, a failure in
 * the middle of the writing, and refusals, the failures being checked for leaving no movie behind.
 */
#include "media/web_capture/scroll_capture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <fmt/format.h>

#include "media/io/testing/scratch_folder_test_support.h"
#include "media/web/testing/loopback_site.h"
#include "media/web/testing/web_test_support.h"
#include "media/web/web_bridge.h"
#include "media/web_capture/page_capture.h"

namespace corvelin::web {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using corvelin::testing_support::ScratchFolder;
using testing_support::LoopbackSite;
using testing_support::off_main;

// The length of one frame in flicks, 23'520'000, and not a rate.
constexpr std::int64_t kThirtyFps = 705'600'000 / 30;

// What ffprobe says of the movie's video stream: "codec,width,height,frames".
std::string probe(const fs::path& movie) {
  // With `-count_frames` ffprobe reads through the stream and counts what it finds, so the last
  // number doesn't rest on what the file's header claims.
  const std::string command = fmt::format(
      "ffprobe -v error -select_streams v:0 -count_frames -show_entries stream=codec_name,width,height,nb_read_frames "
      "-of csv=p=0 '{}' 2>/dev/null",
      movie.string());
  // The pipe is closed with `pclose` when it goes out of scope. If the command can't run, the
  // result is an empty string, which fails the comparison in the test.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
  std::string out;
  char block[256];
  while (pipe && std::fgets(block, sizeof block, pipe.get())) out += block;
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

class ScrollCapture : public ::testing::Test {
 protected:
  void SetUp() override {
    set_main_thread_serves(true);
    // "Part two" is the nearest heading above the quote. The 3000 points below the quote leave
    // room to bring it to the middle of the view.
    const std::string body = R"(<style>body{margin:0;font:20px/30px sans-serif}</style>
      <h1 style="margin:0">Top</h1><div style="height:1500px"></div><h2 style="margin:0">Part two</h2>
      <div style="height:600px"></div><p>Here lies the passage we scroll to, and then mark.</p>
      <div style="height:3000px"></div>)";
    site.add("/page", "<!doctype html><title>Scroll</title>" + body);
    // Replaces `requestAnimationFrame` with a function that drops its callback, so code that waits
    // for the next paint isn't called back.
    site.add("/no-paint",
             "<!doctype html><title>No paint</title><script>window.requestAnimationFrame = "
             "function () { return 0; };</script>" +
                 body);
    // Scrolling works for the walk and the first frames, then the page throws from every scroll.
    site.add("/breaks",
             "<!doctype html><title>Breaks</title><script>(function () { var n = 0, real = "
             "window.scrollTo; window.scrollTo = function () { if (++n > 100) throw new Error('no more "
             "scrolling'); return real.apply(window, arguments); }; })();</script>" +
                 body);
  }
  CaptureOptions options() const {
    CaptureOptions o;
    o.policy = site.policy();
    o.times.load = 5s;
    o.times.first_settle = 10s;
    o.times.later_settle = 2s;
    return o;
  }
  // Sets only the frame length of the scroll; pace, start and colour keep their defaults unless a
  // test changes them.
  PageAsk ask_for(std::string path, std::optional<std::string> quote) {
    PageAsk ask;
    ask.url = site.url(path);
    ask.path = scratch.path() / "out" / "scroll.mov";
    ask.width = 640;
    ask.quote = std::move(quote);
    page_capture::ScrollAsk scroll;
    scroll.frame = Time{kThirtyFps};
    ask.scroll = scroll;
    return ask;
  }
  LoopbackSite site;
  ScratchFolder scratch{"scroll-capture"};
};

// At 30 frames a second, the default pace gives 120 frames of travel (4 seconds) and 60 of hold (2
// seconds), 180 in all. The 640-point width has a view of 640 × 360 points, which at scale 2 makes
// 1280 × 720 pixels.
TEST_F(ScrollCapture, ADefaultScrollIsSixSecondsOfProResThatEndsOnTheQuote) {
  CORVELIN_REQUIRE_BROWSER();
  const PageAsk ask = ask_for("/page", "the passage we scroll to");
  auto shot = off_main([&] { return session_capture(ask, options()); });
  ASSERT_TRUE(shot) << shot.error();
  ASSERT_TRUE(shot->scroll);
  const page_capture::ScrollRecord& record = *shot->scroll;
  EXPECT_EQ(record.timing.frames, 180);
  EXPECT_EQ(record.timing.travel_frames, 120);
  EXPECT_EQ(record.timing.hold_frames, 60);
  EXPECT_EQ(record.positions.size(), 180u);
  EXPECT_EQ(record.positions.front(), record.start_y);
  EXPECT_EQ(record.positions.back(), record.end_y);
  EXPECT_EQ(record.mark_widths.size(), 1u);
  EXPECT_TRUE(record.centred);
  EXPECT_EQ(shot->top, record.end_y);
  EXPECT_EQ(shot->width, 1280);
  EXPECT_EQ(shot->height, 720);
  EXPECT_EQ(shot->matches, 1);
  ASSERT_EQ(shot->boxes.size(), 1u);
  // The quote sits in the middle of the last frames (picture pixels, scale 2).
  EXPECT_NEAR(shot->boxes[0].y + shot->boxes[0].height / 2, 360, 4);
  // Looks at one frame in each second. A frame without a known position holds NaN, which equals
  // nothing, so it would fail here too.
  for (std::size_t i = 0; i < record.reached.size(); i += 30) EXPECT_EQ(record.reached[i], record.positions[i]) << i;
  // Single frames may miss the paint on a busy machine; all of them missing it would mean that the
  // signal doesn't work.
  EXPECT_LT(record.paint_missed, 180);
  EXPECT_EQ(probe(ask.path), "prores,1280,720,180");
}

TEST_F(ScrollCapture, FramesStillComeWithoutAPaintSignal) {
  CORVELIN_REQUIRE_BROWSER();
  PageAsk ask = ask_for("/no-paint", "the passage we scroll to");
  // A short movie is enough here, and the expected frame count is taken from the record's timing.
  ask.scroll->pace.travel = 0.5;
  ask.scroll->pace.hold = 0.5;
  auto shot = off_main([&] { return session_capture(ask, options()); });
  ASSERT_TRUE(shot) << shot.error();
  ASSERT_TRUE(shot->scroll);
  // Only the first three frames wait for the signal; the others skip the wait, yet are counted as
  // missed as well.
  EXPECT_EQ(shot->scroll->paint_missed, shot->scroll->timing.frames);
  EXPECT_EQ(probe(ask.path), fmt::format("prores,1280,720,{}", shot->scroll->timing.frames));
}

// The default scroll has 180 frames and each of them scrolls the page, so the limit of 100 calls
// is passed while the movie is being written, after the walk has gone through.
TEST_F(ScrollCapture, AFrameFailingPartWayFailsTheScrollAndLeavesNoMovie) {
  CORVELIN_REQUIRE_BROWSER();
  const PageAsk ask = ask_for("/breaks", "the passage we scroll to");
  auto shot = off_main([&] { return session_capture(ask, options()); });
  ASSERT_FALSE(shot);
  // The message has to carry the page's own error. Frames after the failing one answer "an earlier
  // frame failed", and that must not take its place.
  EXPECT_EQ(shot.error(), "The scroll couldn't be written: the page's script failed (Error: no more scrolling)");
  EXPECT_FALSE(fs::exists(ask.path));
}

TEST_F(ScrollCapture, RefusalsLeaveNoMovie) {
  CORVELIN_REQUIRE_BROWSER();
  // The first two rows get the same answer because the quote is trimmed before it is tested for
  // being empty.
  const struct {
    std::optional<std::string> quote;
    std::string expected_start;
  } cases[] = {
      {std::nullopt, "A scroll needs a quote: it scrolls to it and holds there."},
      {std::string("   "), "A scroll needs a quote: it scrolls to it and holds there."},
      {std::string("words nowhere on it"), "\u201cwords nowhere on it\u201d isn't on the page"},
  };
  for (const auto& c : cases) {
    auto shot = off_main([&] { return session_capture(ask_for("/page", c.quote), options()); });
    ASSERT_FALSE(shot);
    EXPECT_TRUE(shot.error().starts_with(c.expected_start)) << shot.error();
  }
  // A named heading the page lacks, and an output folder that can't be made.
  PageAsk named = ask_for("/page", "the passage we scroll to");
  named.scroll->from = page_capture::ScrollFrom::parse("No such heading");
  EXPECT_FALSE(off_main([&] { return session_capture(named, options()); }));
  // An ordinary file stands where the output folder should be, so making the folder fails before
  // any frame is drawn.
  std::ofstream(scratch.path() / "a-file") << "x";
  PageAsk blocked = ask_for("/page", "the passage we scroll to");
  blocked.path = scratch.path() / "a-file" / "scroll.mov";
  auto failed = off_main([&] { return session_capture(blocked, options()); });
  ASSERT_FALSE(failed);
  EXPECT_TRUE(failed.error().starts_with("can't make ")) << failed.error();
  // The path shared by the rows and the named heading above; the blocked ask had a path of its
  // own.
  EXPECT_FALSE(fs::exists(scratch.path() / "out" / "scroll.mov"));
}

}  // namespace
}  // namespace corvelin::web
