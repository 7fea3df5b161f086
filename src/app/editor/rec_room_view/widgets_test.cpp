/*
 * Checks the popover's offset at both ends of its slide, below and above the anchor, and that
 * reduced motion gives the settled offset even at progress 0 or 0.5.
 */
#include "app/editor/rec_room_view/widgets.h"

#include <gtest/gtest.h>

namespace corvelin::app::editor::rec_room_view {
namespace {

TEST(RecRoomWidgets, PopoverStartsSixPixelsOffAndSettles) {
  struct Case {
    bool below;
    float p;
    bool reduced;
    float offset;
  };
  for (const Case& c : {Case{true, 0, false, 32}, Case{true, 1, false, 38}, Case{false, 0, false, 60},
                        Case{false, 1, false, 66}, Case{true, 0, true, 38}, Case{false, 0.5f, true, 66}}) {
    // The streamed values tell which case failed.
    EXPECT_FLOAT_EQ(popover_offset(c.below, c.p, c.reduced), c.offset) << c.below << " " << c.p << " " << c.reduced;
  }
}

}  // namespace
}  // namespace corvelin::app::editor::rec_room_view
