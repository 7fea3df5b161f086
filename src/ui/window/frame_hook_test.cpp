/*
 * Checks frame numbering and the presented handler through the public functions alone. The counter
 * and the handler belong to the process, so the tests compare numbers with one taken at the start,
 * and each ends with no handler installed.
 */
#include "ui/window/frame_hook.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvelin::ui {
namespace {

TEST(FrameHook, NumbersFollowOneAnotherAndOnlyWatchedFramesAreReported) {
  set_presented_handler(nullptr);
  const FrameNumber unwatched = number_frame();
  EXPECT_EQ(frames_drawn(), unwatched.number);
  EXPECT_FALSE(unwatched.watched);

  std::vector<std::string> heard;
  set_presented_handler([&](std::uint64_t frame, double seconds) {
    // Relative to the unwatched frame, so the text is "1 at 7" however many frames were numbered
    // before.
    heard.push_back(std::to_string(frame - unwatched.number) + " at " + std::to_string(static_cast<int>(seconds)));
  });
  const FrameNumber watched = number_frame();
  EXPECT_EQ(watched.number, unwatched.number + 1);
  EXPECT_TRUE(watched.watched);
  report_presented(watched.number, 7);
  set_presented_handler(nullptr);
  report_presented(watched.number + 1, 8);  // nobody listens any more
  EXPECT_EQ(heard, (std::vector<std::string>{"1 at 7"}));
}

TEST(FrameHook, AHandlerMayReplaceOrRemoveItself) {
  std::vector<std::string> heard;
  set_presented_handler([&](std::uint64_t, double) {
    heard.push_back("first");
    set_presented_handler([&](std::uint64_t, double) {
      heard.push_back("second");
      set_presented_handler(nullptr);
    });
  });
  // The first report swaps in the second handler, the second removes it, and the third finds none.
  for (int i = 0; i < 3; ++i) report_presented(number_frame().number, 1);
  EXPECT_EQ(heard, (std::vector<std::string>{"first", "second"}));
  EXPECT_FALSE(number_frame().watched);
}

}  // namespace
}  // namespace corvelin::ui
