/*
 * Checks the size arithmetic on its own, then whole groups in a TestWindow. Columns builds a group
 * of two panels whose layout hooks note their bounds and whose drawer notes the handle's level;
 * the tests change its fields or send mouse events, draw, and read the notes. It has to outlive
 * its window, as the callbacks point into it.
 */
#include "ui/widgets/resizable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "ui/elements/canvas.h"
#include "ui/testing/test_window.h"
#include "ui/widgets/layout_hook.h"

namespace corvelin::ui {
namespace {

TEST(Resizable, DraggedSizesKeepTheLimits) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float pointer;
    bool before;
    std::optional<float> min;
    std::optional<float> max;
    // None here means that no size is expected; in the limits it means no limit.
    std::optional<float> size;
  };
  // A panel from 100 to 300.
  const Case cases[] = {
      {250, true, 50, 200, 150}, {250, false, 50, 200, 50},  {400, true, 50, 200, 200},
      {120, true, 50, 200, 50},  {50, true, {}, {}, 0},      {250, true, 180, 100, 180},  // min wins
      {nan, true, 50, 200, {}},  {250, true, nan, nan, 150},
  };
  // The pointer at 400 asks for 300 and is held to 200; at 120 it asks for 20 and is raised to 50.
  // A NaN pointer gives no size, while NaN limits are ignored.
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "case " << (&c - cases));
    EXPECT_EQ(dragged_size(c.pointer, 100, 300, c.before, c.min, c.max), c.size);
  }
}

// Columns in a container of the given width: a left panel sharing the rest (at least 100) and a right one
// starting at 150, between 100 and 250; each panel notes its bounds, the handle its levels.
struct Columns {
  // 250 for the left panel, 1 for the divider and 150 for the right one.
  float width = 401;
  bool shown = true;
  // Two entries from the start, since the probes write by index.
  std::vector<Bounds> panels{2};
  // Grows by one with each layout of the handle, so the last entry is the current level.
  std::vector<int> levels;

  AnyElement build() {
    Div root = div().size_full();
    if (!shown) return AnyElement(std::move(root));
    const auto probe = [this](std::size_t i) {
      return layout_hook([this, i](const Bounds& b, PrepaintContext&) { panels[i] = b; });
    };
    return AnyElement(std::move(root).child(div().w(width).h_full().child(
        resizable_group("columns", Axis::horizontal)
            .handle_drawer([this](const HandleContext& handle) {
              levels.push_back(handle.level);
              return plain_divider(handle);
            })
            .panel(resizable_panel().min_size(100).child(probe(0)))
            .panel(resizable_panel().initial_size(150).min_size(100).max_size(250).child(probe(1))))));
  }
  float left() const { return panels[0].size.width; }
  float right() const { return panels[1].size.width; }
};

TEST(Resizable, PanelsWithoutASizeShareTheRestAndGiveWayFirst) {
  Columns columns;
  TestWindow window([&](Window&) { return columns.build(); }, {500, 100});
  struct Case {
    float width;
    float left;
    float right;
  };
  // At 300 the left panel gets 300 - 1 - 150 = 149. At 230 it would get 79, so it stops at 100 and
  // the right one shrinks to 129. At 150 both stand at their minimums and overflow. The kept size
  // is 150 throughout, as shrinking is not recorded.
  const Case cases[] = {{401, 250, 150}, {300, 149, 150}, {260, 109, 150}, {230, 100, 129}, {150, 100, 100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    columns.width = c.width;
    window.draw();
    EXPECT_FLOAT_EQ(columns.left(), c.left);
    EXPECT_FLOAT_EQ(columns.right(), c.right);
  }
}

TEST(Resizable, TheHandleDragsTheSizedPanelThroughItsLevels) {
  Columns columns;
  TestWindow window([&](Window&) { return columns.build(); }, {500, 100});
  const auto level = [&] {
    window.draw();
    return columns.levels.back();
  };
  EXPECT_EQ(level(), 0);
  // The handle reaches from 246.5 to 254.5.
  window.move({253, 50});  // 3 px beside the 1 px divider at 250
  EXPECT_EQ(level(), 1);
  window.send(MouseDownEvent{{253, 50}});
  EXPECT_EQ(level(), 2);
  // The right panel's far edge is fixed at 401, so its size is 401 less the pointer: 201 here,
  // then 301 held to 250, and 21 raised to 100. Each is worked out afresh, so time spent beyond a
  // limit leaves no offset.
  window.send(MouseMoveEvent{{200, 50}, MouseButton::left, {}});
  EXPECT_EQ(level(), 3);
  EXPECT_FLOAT_EQ(columns.right(), 201);  // the right panel: it has the size
  window.send(MouseMoveEvent{{100, 50}, MouseButton::left, {}});
  window.draw();
  EXPECT_FLOAT_EQ(columns.right(), 250);  // its maximum
  window.send(MouseMoveEvent{{380, 50}, MouseButton::left, {}});
  window.draw();
  EXPECT_FLOAT_EQ(columns.right(), 100);  // its minimum
  window.send(MouseMoveEvent{{280, 50}, MouseButton::left, {}});
  window.draw();  // the handle follows the pointer
  // The draw above has put the divider at 279, under the pointer, so the release leaves the handle
  // hovered and not idle.
  window.send(MouseUpEvent{{280, 50}});
  EXPECT_EQ(level(), 1);
  EXPECT_FLOAT_EQ(columns.right(), 121);
  EXPECT_FLOAT_EQ(columns.left(), 279);
  // Outside the handle, which now reaches from 275.5 to 283.5.
  window.move({262, 50});
  EXPECT_EQ(level(), 0);

  // The size outlives frames without the group, for the window's life.
  columns.shown = false;
  window.draw();
  window.draw();
  columns.shown = true;
  window.draw();
  EXPECT_FLOAT_EQ(columns.right(), 121);
  Columns fresh;
  // The same group id in a second window starts from 150 again. The width is read without a draw,
  // as creating the window already lays out a frame.
  TestWindow other([&](Window&) { return fresh.build(); }, {500, 100});
  EXPECT_FLOAT_EQ(fresh.right(), 150);
}

}  // namespace
}  // namespace corvelin::ui
