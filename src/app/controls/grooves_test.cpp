/*
 * Checks the recessed surfaces and dividers in three ways: by reading the style of a built
 * element, by taking a control window through hover and press, and by rendering to a bitmap and
 * reading pixels. Expected colours are written out as literals instead of being taken from the
 * table of looks, so changing a colour covered here fails a check. `shape_of` reduces a divider to
 * plain values, which lets the level cases compare line and grip separately.
 */
#include "app/controls/grooves.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/controls/popovers.h"
#include "app/controls/testing/control_window.h"
#include "app/controls/testing/style_probe.h"
#include "ui/window/render_image.h"

namespace corvelin::app::controls {
namespace {

using testing::ControlWindow;
using testing::probed;
using testing::SeenStyle;

const ui::Edges<float> kHairline{1, 1, 1, 1};

ui::Corners<float> corners(float r) { return {r, r, r, r}; }
// Takes the two values in the order top and bottom, then left and right, and spreads them over the
// four edges in the order top, right, bottom, left.
ui::Edges<ui::Length> sides(float top_bottom, float left_right) {
  return {ui::px(top_bottom), ui::px(left_right), ui::px(top_bottom), ui::px(left_right)};
}

// Padding and radius move together: 9 - 2 and 10 - 3 both give the segment's radius of 7, so a
// change to one number of a row needs the matching change to the other.
TEST(Grooves, TrackRowsAndSegmentsHaveTheirSizes) {
  struct Case {
    bool compact;
    float padding, radius, height, text;
  };
  for (const Case& c : {Case{true, 2, 9, 20, 11.5f}, Case{false, 3, 10, 26, 12}}) {
    SCOPED_TRACE(c.compact ? "compact" : "regular");
    const ui::Div row = track_of(c.compact);
    const ui::Style& s = row.style();
    EXPECT_EQ(s.padding, sides(c.padding, c.padding));
    EXPECT_EQ(s.corner_radii, corners(c.radius));
    EXPECT_EQ(s.gap, (ui::Size<ui::Length>{ui::px(2), ui::px(2)}));
    EXPECT_EQ(s.border_widths, kHairline);
    EXPECT_EQ(s.border_colour, ui::rgb(0x1C1C1C));
    EXPECT_EQ(s.background, ui::solid(ui::rgb(0x0B0B0B)));
    // The groove look has a single inner shadow; painting replaces the list, so a second entry
    // would mean something was added to the look.
    EXPECT_EQ(s.box_shadows.size(), 1u);
    // With neither growth nor shrinking the row keeps the width of its segments, whatever room its
    // parent has.
    EXPECT_EQ(s.grow, 0);
    EXPECT_EQ(s.shrink, 0);

    const ui::Div segment = track_item("segment", c.compact, "Auto", false, std::nullopt);
    EXPECT_EQ(segment.style().size.height, ui::px(c.height));
    EXPECT_EQ(segment.style().text.size, c.text);
    EXPECT_EQ(segment.style().padding.left, ui::px(10));
    EXPECT_EQ(segment.style().padding.right, ui::px(10));
    EXPECT_EQ(segment.style().corner_radii, corners(7));
    // Neither segment kind is bordered, so the face must leave the widths at zero; a border on one
    // kind only would make the label shift when the selection changes.
    EXPECT_EQ(segment.style().border_widths, (ui::Edges<float>{}));
  }
}

// Each case runs one segment through rest, hover and press in that order, in a window of its own,
// so no pointer state carries over from the case before.
TEST(Grooves, SegmentsFollowThePointerUnlessSelectedOrPinned) {
  struct Case {
    const char* what;
    bool selected;
    std::optional<ControlState> pinned;
    ui::Background rest, hovered, pressed;
    ui::Hsla rest_text, hovered_text;
  };
  // An unselected segment paints an explicit transparent fill, so the expected value is a solid
  // colour with alpha 0 and not an absent background.
  const ui::Background clear = ui::solid(ui::hsla(0, 0, 0, 0));
  const Case cases[] = {
      {"unselected", false, std::nullopt, clear, ui::solid(ui::rgb(0x161616)), ui::solid(ui::rgb(0x181818)),
       ui::rgb(0xA1A1A1), ui::rgb(0xEDEDED)},
      {"selected", true, std::nullopt, ui::solid(ui::rgb(0x1C1C1C)), ui::solid(ui::rgb(0x1C1C1C)),
       ui::solid(ui::rgb(0x181818)), ui::rgb(0xFFFFFF), ui::rgb(0xFFFFFF)},
      {"pinned at rest", false, ControlState::rest, clear, clear, clear, ui::rgb(0xA1A1A1), ui::rgb(0xA1A1A1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Declared before the window because the window's lambda holds it by reference; it is
    // therefore destroyed after the window.
    SeenStyle seen = testing::seen_style();
    ControlWindow window([&] { return probed(track_item("segment", false, "Auto", c.selected, c.pinned), seen); });
    EXPECT_EQ((*seen)->background, c.rest);
    EXPECT_EQ((*seen)->text.colour, c.rest_text);
    window.hover();
    EXPECT_EQ((*seen)->background, c.hovered);
    EXPECT_EQ((*seen)->text.colour, c.hovered_text);
    // The press comes after the hover, so the pressed fill has to win over the hovered one:
    // 0x181818 over 0x161616 for the unselected segment. The pinned case must stay clear through
    // both.
    window.press();
    EXPECT_EQ((*seen)->background, c.pressed);
  }
}

// Wells and tick boxes are painted once on their base style, so their styles can be read straight
// from the built element without a window.
TEST(Grooves, WellsAndTickBoxes) {
  const ui::Div well = field_well(ui::div());
  EXPECT_EQ(well.style().border_widths, kHairline);
  EXPECT_EQ(well.style().border_colour, ui::rgb(0x222222));
  EXPECT_EQ(well.style().background, ui::solid(ui::rgb(0x0B0B0B)));
  EXPECT_EQ(well.style().text.colour, ui::rgb(0xD4D4D4));
  EXPECT_EQ(well.style().corner_radii, corners(7));
  EXPECT_EQ(well.state_styles(), nullptr);  // static: the field inside has the states

  const ui::Div ticked = tick_paint(ui::div().size(14), true);
  const ui::Div unticked = tick_paint(ui::div().size(14), false);
  // The same border width, so the same room inside; the ticked border is not seen.
  EXPECT_EQ(ticked.style().border_widths, kHairline);
  EXPECT_EQ(unticked.style().border_widths, kHairline);
  EXPECT_EQ(ticked.style().border_colour.a, 0);
  EXPECT_EQ(ticked.style().background, ui::solid(ui::rgb(0x1C1C1C)));
  // The selected look has no shades, while the sunken one has an inner shadow that must not remain
  // on a ticked box.
  EXPECT_TRUE(ticked.style().box_shadows.empty());
  EXPECT_EQ(ticked.style().text.colour, ui::rgb(0xFFFFFF));
  EXPECT_EQ(unticked.style().border_colour, ui::rgb(0x222222));
  EXPECT_EQ(unticked.style().background, ui::solid(ui::rgb(0x0B0B0B)));
  EXPECT_EQ(ticked.state_styles(), nullptr);
}

// What a divider looks like, copied out of its elements so that it can be compared after they are
// gone. An empty `grip` means the line had no child, and the two fields after it then keep their
// defaults.
struct DividerShape {
  ui::Size<ui::Length> line;
  ui::Background line_fill;
  std::optional<ui::Size<ui::Length>> grip;
  ui::Background grip_fill{};
  float grip_opacity = 1;
};

DividerShape shape_of(ui::AnyElement divider) {
  // A cast to a reference throws when the element is not a `Div`, so a divider built from another
  // element type fails the test here. The references stay valid because the parameter owns the
  // element until the function returns.
  auto& line = dynamic_cast<ui::Div&>(divider.get());
  DividerShape shape{line.style().size, line.style().background, std::nullopt};
  // The grip is the line's first child, and a line without a grip has no children, so this is the
  // test for its presence.
  if (!line.child_elements().empty()) {
    const auto& grip = dynamic_cast<ui::Div&>(line.child_elements()[0].get());
    shape.grip = grip.style().size;
    shape.grip_fill = grip.style().background;
    shape.grip_opacity = grip.style().opacity;
    // The radius is checked here and not stored, so every grip that passes through is covered, in
    // both axes.
    EXPECT_EQ(grip.style().corner_radii, corners(9999));
  }
  return shape;
}

TEST(Grooves, DividersShowTheirGripFromThePressedLevel) {
  // The alpha of 0xCC is 0.8, so the tint is translucent; the checks below then also show that
  // fill and grip keep the alpha they were given, with the grip's opacity stored apart from it.
  const ui::Hsla tint = ui::rgba(0xF0562ACC);
  const ui::Background plain = ui::solid(ui::rgb(0x181818));
  const ui::Size<ui::Length> upright{ui::px(1), ui::percent(100)};
  const ui::Size<ui::Length> tall_grip{ui::px(3), ui::px(44)};
  struct Case {
    int level;
    ui::Background plain_line;
    bool plain_grip;
    ui::Background tinted_line;
    bool tinted_grip;
  };
  // Level 1 is where the two dividers part: the tinted line already has its tint while neither
  // shows a grip. Level 3 repeats level 2, which holds the thresholds to "at least" and not "equal
  // to".
  const Case cases[] = {
      {0, plain, false, plain, false},
      {1, plain, false, ui::solid(tint), false},
      {2, plain, true, ui::solid(tint), true},
      {3, plain, true, ui::solid(tint), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    const ui::HandleContext handle{ui::Axis::horizontal, c.level};
    const DividerShape flush = shape_of(flush_divider(handle));
    EXPECT_EQ(flush.line, upright);
    EXPECT_EQ(flush.line_fill, c.plain_line);
    EXPECT_EQ(flush.grip.has_value(), c.plain_grip);
    if (flush.grip) {
      EXPECT_EQ(*flush.grip, tall_grip);
      EXPECT_EQ(flush.grip_fill, ui::solid(ui::rgb(0xA1A1A1)));
      EXPECT_EQ(flush.grip_opacity, 0.6f);
    }
    const DividerShape tinted = shape_of(flush_tinted_divider(handle, tint));
    EXPECT_EQ(tinted.line_fill, c.tinted_line);
    EXPECT_EQ(tinted.grip.has_value(), c.tinted_grip);
    if (tinted.grip) {
      EXPECT_EQ(tinted.grip_fill, ui::solid(tint));
      EXPECT_EQ(tinted.grip_opacity, 0.9f);
    }
  }
  // Panels stacked: a flat line with a wide grip that straddles it.
  ui::AnyElement flat = panel_divider(false, true);
  const DividerShape across = shape_of(std::move(flat));
  EXPECT_EQ(across.line, (ui::Size<ui::Length>{ui::percent(100), ui::px(1)}));
  EXPECT_EQ(*across.grip, (ui::Size<ui::Length>{ui::px(44), ui::px(3)}));
}

// The colour of the pixel, opaque.
std::uint32_t rgb_at(const ui::Bitmap& picture, int x, int y) { return picture.at(x, y) & 0xFFFFFF; }

TEST(Grooves, FlushGroupsAndHandlesDrawTheKitsLine) {
  // The first panel is 40 px along the axis, so the divider covers exactly the pixel at index 40,
  // and index 39 is the panel's last one.
  const auto panels = [](ui::Axis axis) {
    return flush_group(ui::resizable_group("panels", axis)
                           .panel(ui::resizable_panel().initial_size(40).child(ui::div().size_full()))
                           .panel(ui::resizable_panel().child(ui::div().size_full())));
  };
  const ui::Bitmap side_by_side =
      ui::render_to_image([&] { return ui::AnyElement(panels(ui::Axis::horizontal)); }, {100, 60}, 1);
  EXPECT_EQ(rgb_at(side_by_side, 40, 30), 0x181818u);
  // The neighbouring pixel shows that the line is no wider to the left and that no grip sticks out
  // at idle, since a grip would cover this pixel at half height.
  EXPECT_EQ(rgb_at(side_by_side, 39, 30), 0u);
  const ui::Bitmap stacked =
      ui::render_to_image([&] { return ui::AnyElement(panels(ui::Axis::vertical)); }, {100, 60}, 1);
  // In the stacked group the 40 px run downwards, so the line is found at y 40, and x 50 is the
  // middle, where a grip would be.
  EXPECT_EQ(rgb_at(stacked, 50, 40), 0x181818u);

  const ui::Bitmap handle = ui::render_to_image(
      [] {
        return ui::AnyElement(
            ui::div()
                .flex_row()
                .size_full()
                .child(ui::div().w(20))
                .child(flush_handle_tinted(ui::resize_handle("edge", ui::Axis::horizontal), ui::rgb(0x3366FF))));
      },
      {100, 60}, 1);
  // The 20 px spacer in front puts the handle's line at x 20.
  EXPECT_EQ(rgb_at(handle, 20, 30), 0x181818u);  // idle: the plain line until the pointer comes
  const ui::Bitmap plain = ui::render_to_image(
      [] {
        return ui::AnyElement(ui::div()
                                  .flex_row()
                                  .size_full()
                                  .child(ui::div().w(20))
                                  .child(flush_handle(ui::resize_handle("edge", ui::Axis::horizontal))));
      },
      {100, 60}, 1);
  // Whole pictures are compared, so at idle the tinted handle may not differ from the plain one in
  // a single pixel, grip included.
  EXPECT_EQ(plain, handle);
}

}  // namespace
}  // namespace corvelin::app::controls
