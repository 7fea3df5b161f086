/*
 * Checks the frame arithmetic with fixed times and sizes, so no test waits or opens a window. The
 * width tests hand rack_widths an elapsed time directly, while the counting test steps one room
 * through slide_frame, where each call depends on what the one before left in it. The rest check
 * the bar and the sizes at their limits.
 */
#include "app/editor/rooms/rack_slide.h"

#include <gtest/gtest.h>

#include "app/shell/model/motion.h"

namespace corvelin::app::editor {
namespace {

using record::ControlLevel;
using namespace std::chrono_literals;

TEST(RackSlide, EssentialsToFullEasesOverItsDuration) {
  struct Case {
    std::chrono::nanoseconds at;
    bool reduced;
    float inputs;
    float script;
    bool sliding;
  };
  const float half = motion::ease_out_cubic(0.5f);
  // Essentials has both racks at 0 and full has them at 300 and 360, so each expected width is the
  // eased share of the full one.
  const Case cases[] = {
      {0ns, false, 0, 0, true},        {160ms, false, 300 * half, 360 * half, true},
      {320ms, false, 300, 360, false}, {0ns, true, 300, 360, true},  // reduced motion jumps, yet the slide lasts 0.12 s
      {119ms, true, 300, 360, true},   {120ms, true, 300, 360, false},
  };
  for (const Case& c : cases) {
    const RackWidths w = rack_widths(ControlLevel::essentials, ControlLevel::full, c.at, c.reduced);
    EXPECT_FLOAT_EQ(w.inputs, c.inputs) << c.at.count();
    EXPECT_FLOAT_EQ(w.script, c.script) << c.at.count();
    EXPECT_EQ(w.sliding, c.sliding) << c.at.count();
    // Holds in every case, running or over, since the wider of 0 and 300 is 300.
    EXPECT_FLOAT_EQ(w.inputs_full, 300);
  }
}

TEST(RackSlide, ClosingRacksKeepTheirContentAtFullWidth) {
  const RackWidths w = rack_widths(ControlLevel::full, ControlLevel::essentials, 200ms, false);
  // At 200 of 320 ms, t is 0.625 and 0.375 cubed, about 0.053, of the way is left: close to 16 px.
  // The room's frame builds a rack's contents only above 0.5.
  EXPECT_GT(w.inputs, 0.5f);
  EXPECT_LT(w.inputs, 300);
  EXPECT_FLOAT_EQ(w.inputs_full, 300);
  EXPECT_FLOAT_EQ(w.script_full, 360);
  // With no elapsed time the level it came from plays no part: 280 is console's own width, not the
  // wider 300 of full.
  const RackWidths still = rack_widths(ControlLevel::full, ControlLevel::console, std::nullopt, false);
  EXPECT_FLOAT_EQ(still.inputs_full, 280);
}

TEST(RackSlide, CountsOnlyFramesOfARunningSlide) {
  record::RecRoomUi room;
  const auto t0 = std::chrono::steady_clock::time_point{} + 1h;
  room.level = ControlLevel::console;
  room.slide = record::LevelSlide{ControlLevel::essentials, t0};
  // This first call only records its time; the two counted frames are the gaps of 16 and 40 ms
  // that follow.
  EXPECT_TRUE(slide_frame(room, t0, false).sliding);
  EXPECT_TRUE(slide_frame(room, t0 + 16ms, false).sliding);
  EXPECT_TRUE(slide_frame(room, t0 + 56ms, false).sliding);  // 40 ms: late
  // The call that ends the slide returns before counting, so its gap of 344 ms leaves the worst at
  // 40.
  EXPECT_FALSE(slide_frame(room, t0 + 400ms, false).sliding);
  EXPECT_EQ(room.slide_frames, 2u);
  EXPECT_EQ(room.slide_late_frames, 1u);
  EXPECT_DOUBLE_EQ(room.slide_worst_ms, 40.0);
  EXPECT_FALSE(room.slide);
  EXPECT_FALSE(room.slide_last_frame);
}

TEST(RackSlide, CompactBar) {
  // The trailing numbers are the halves that get compared with 450.
  EXPECT_TRUE(compact_bar(ControlLevel::essentials, 1100, false));   // 362
  EXPECT_FALSE(compact_bar(ControlLevel::essentials, 1300, false));  // 462
  EXPECT_TRUE(compact_bar(ControlLevel::essentials, 1300, true));    // 322
  // With racks open the level alone decides, however wide the window.
  EXPECT_TRUE(compact_bar(ControlLevel::console, 4000, false));
  EXPECT_TRUE(compact_bar(ControlLevel::full, 4000, false));
}

TEST(RackSlide, StageAndPreviewSizes) {
  const RackWidths full = rack_widths(ControlLevel::full, ControlLevel::full, std::nullopt, false);
  // The racks take 660 of the 600, leaving -60, and the height leaves 300 - 148 = 152; both are
  // raised to 200.
  const StageSize tiny = centre_size(600, 300, full);
  EXPECT_FLOAT_EQ(tiny.width, 200);
  EXPECT_FLOAT_EQ(tiny.height, 200);
  const StageSize one = centre_size(1, 1, full);
  EXPECT_FLOAT_EQ(one.width, 200);

  // The camera's side is 2 * 0.22 * 1000 = 440, taken from the width for its height as well.
  const PreviewSizes both = preview_sizes({1000, 562.5f}, 2, true, true);
  EXPECT_FLOAT_EQ(both.screen->width, 2000);
  EXPECT_FLOAT_EQ(both.screen->height, 1125);
  EXPECT_FLOAT_EQ(both.camera->width, 440);
  EXPECT_FLOAT_EQ(both.camera->height, 440);
  const PreviewSizes camera = preview_sizes({1000, 562.5f}, 2, false, true);
  EXPECT_FALSE(camera.screen);
  EXPECT_FLOAT_EQ(camera.camera->width, 2000);
  EXPECT_FLOAT_EQ(camera.camera->height, 1125);
}

}  // namespace
}  // namespace corvelin::app::editor
