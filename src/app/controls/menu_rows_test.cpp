/*
 * Checks the rows and the popover box in test windows, through what the pointer does to them:
 * hovering must restyle a row only when it is enabled, and a left press must stop at the box but
 * reach the anchor beside it.
 */
#include "app/controls/menu_rows.h"

#include <gtest/gtest.h>

#include <utility>

#include "app/controls/testing/control_window.h"
#include "app/controls/testing/style_probe.h"
#include "ui/testing/test_window.h"

namespace corvelin::app::controls {
namespace {

using testing::ControlWindow;
using testing::SeenStyle;

TEST(MenuRows, OnlyAnEnabledRowAnswersThePointer) {
  for (const bool enabled : {true, false}) {
    SCOPED_TRACE(enabled ? "enabled" : "not enabled");
    SeenStyle seen = testing::seen_style();
    ControlWindow window([&] {
      return ui::AnyElement(
          ui::div().w(150).child(testing::probed(menu_row_frame("row", enabled).child(menu_label("Duplicate")), seen)));
    });
    // A copy, because the probe shows the new style once the row is drawn under the pointer, and
    // the disabled case compares the two.
    const ui::Style rest = **seen;
    EXPECT_EQ(rest.text.colour, ui::rgb(enabled ? 0xD4D4D4 : 0x8A8A8A));
    window.hover();
    EXPECT_EQ(window.cursor(), enabled ? ui::CursorStyle::pointing_hand : ui::CursorStyle::arrow);
    if (enabled) {
      EXPECT_EQ((*seen)->background, ui::solid(ui::rgb(0x262626)));
    } else {
      EXPECT_EQ(**seen, rest);
    }
  }
}

// A menu opens over what it belongs to: a press on it must not also reach the anchor and close it again.
TEST(MenuRows, PressesStopInTheSurfaceAtTheAnchorsChosenEdge) {
  for (const bool right : {true, false}) {
    SCOPED_TRACE(right ? "right" : "left");
    ui::Log log;
    ui::TestWindow window(
        [&](ui::Window&) {
          ui::Div anchor = ui::div()
                               .relative()
                               .w(300)
                               .h(100)
                               .on_mouse_down(ui::MouseButton::left, ui::recorder(log)("anchor"))
                               .child(popover_box("menu", right, ui::AnyElement(ui::div().w_full().h(20)), 100));
          return ui::AnyElement(ui::div().size_full().child(std::move(anchor)));
        },
        {400, 200});
    // The box is 100 wide in an anchor 300 wide, so it covers 200 to 300 at the right edge or 0 to
    // 100 at the left; 250 and 50 are the middles.
    const float on_menu = right ? 250 : 50;
    const float off_menu = right ? 50 : 250;
    window.press({on_menu, 10});
    EXPECT_TRUE(log.empty());
    window.press({off_menu, 10});
    // The single entry comes from the second press and shows that the anchor's handler does work,
    // so the empty log above means something.
    EXPECT_EQ(log, (ui::Log{"anchor"}));
  }
}

}  // namespace
}  // namespace corvelin::app::controls
