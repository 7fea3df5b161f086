/*
 * Checks the layer's pure helpers and the canvas state's text form with plain numbers, without a
 * window or a project. The chip cases sit on both sides of each limit, where a changed comparison
 * would show.
 */
#include "app/editor/viewer/canvas_layer.h"

#include <gtest/gtest.h>

#include "app/canvas/canvas_ui.h"

namespace corvelin::app::editor {
namespace {

const Rect kPicture{0, 100, 960, 540};

TEST(ChipPlaces, OutsideTheBoxWhenThereIsRoomElseInside) {
  struct Case {
    const char* name;
    Rect box;
    ChipPlaces places;
  };
  // The picture spans 100 to 640. A top at 122 leaves exactly 22, still enough for the chip
  // outside, at 101; a bottom at 620 leaves 20, under the 26 needed, so its chip goes to 620 - 24
  // = 596.
  const Case cases[] = {
      {"room above and below", {100, 300, 200, 100}, {279, 406}},
      {"top 10 below the picture's top", {100, 110, 200, 100}, {114, 216}},
      {"top exactly 22 below", {100, 122, 200, 100}, {101, 228}},
      {"ending 20 above the bottom", {100, 520, 200, 100}, {499, 596}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(chip_places(c.box, kPicture), c.places);
  }
}

TEST(SizeText, TheBoxOnTheProjectsCanvas) {
  EXPECT_EQ(size_text({0, 0, 240, 135}, kPicture, 3840, 2160), "960 × 540");
  EXPECT_EQ(size_text({0, 0, 0.5, 0.5}, {0, 0, 0, 0}, 1, 1), "1 × 1");  // a picture below 1 px counts as 1
}

TEST(SelectedMark, ColonsBecomeUnderscores) {
  EXPECT_EQ(selected_mark("clip_ab:c:d"), "canvas-selected-clip_ab_c_d");
  EXPECT_EQ(selected_mark("screen"), "canvas-selected-screen");
}

TEST(CanvasDescribe, IdleThenPressedThenMovedWithItsGuides) {
  canvas::CanvasUi ui;
  EXPECT_EQ(ui.describe(), "canvas idle");
  canvas_view::CanvasItem item;
  item.clip_id = "clip_a";
  item.hit = {0.45, 0.45, 0.1, 0.1};
  const Rect stage{0, 0, 1000, 1000};
  // The item's centre is 0.45 + 0.1 / 2 = 0.5 on both axes. Moving 3 px right and 200 down would
  // give 0.503, 0.7; snapping pulls x back to 0.5 and reports the x guide.
  ui.drag = canvas_view::start_drag({item}, 0, stage, {500, 500});
  EXPECT_EQ(ui.describe(), "canvas drag clip_a pressed to 0.5000,0.5000 guides --");
  (void)canvas_view::pointer(*ui.drag, false, 503, 700);  // the centre stays on the picture's centre line
  EXPECT_EQ(ui.describe(), "canvas drag clip_a moved to 0.5000,0.7000 guides x-");
  ui.reset();
  EXPECT_EQ(ui.describe(), "canvas idle");
  EXPECT_FALSE(ui.stage);
}

}  // namespace
}  // namespace corvelin::app::editor
