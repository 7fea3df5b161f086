/*
 * Checks the kit's buttons on two levels. The first test reads sizes, padding, radii and hover
 * groups straight from freshly built elements, with no window. The others put one control in a
 * test window, move the pointer over it and compare the style resolved after each step with exact
 * colours from the look table. `probed` captures one element's style through a shared handle, and
 * `Probed` exposes both the control and its icon, so a test can tell which of the two reacted.
 */
#include "app/controls/buttons.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "app/controls/face.h"
#include "app/controls/testing/control_window.h"
#include "app/controls/testing/style_probe.h"
#include "ui/widgets/tooltip.h"

namespace corvelin::app::controls {
namespace {

using testing::ControlWindow;
using testing::probed;
using testing::SeenStyle;

// What a ghost control at rest carries: a solid fill with zero alpha, so tests for a clear
// background compare with this value.
const ui::Background kClearFill = ui::solid(ui::hsla(0, 0, 0, 0));

TEST(Buttons, TheFamilyHasItsSizes) {
  // One row of expected layout. An empty `text` or `weight` expects the control to leave that text
  // property unset, not to have some default value.
  struct Case {
    const char* what;
    ui::Div control;
    ui::Length width, height;
    float padding_x, radius;
    std::optional<float> text, weight;
    bool centred;  // on both axes; else vertically only
    bool in_group;
  };
  // Width of the labelled buttons: they set none, so the label and padding decide it.
  const ui::Length any = ui::automatic();
  // The "bad bar icon" row passes a width of -4 and a height of 1e9 and expects 0 and 10000 px, so
  // sizes handed in by a caller come out limited at both ends. The info tip's radius of 9999 is
  // far more than half its 16 px side, which makes it a circle.
  Case cases[] = {
      {"primary", primary_button("p", "Export", std::nullopt), any, ui::px(30), 14, 9, 12.5f, 600, true, false},
      {"secondary", secondary_button("s", "Cancel", std::nullopt), any, ui::px(30), 13, 8, 12, std::nullopt, true,
       false},
      {"chip", chip("c", "Auto", false, std::nullopt), any, ui::px(30), 12, 8, 12, std::nullopt, false, false},
      {"icon square", icon_square("q", "icons/plus.svg", ControlKind::ghost, std::nullopt), ui::px(30), ui::px(30), 0,
       8, std::nullopt, std::nullopt, true, true},
      {"rail button", rail_button("r", "icons/media.svg", false, std::nullopt), ui::px(40), ui::px(40), 0, 11,
       std::nullopt, std::nullopt, true, true},
      {"bar icon", bar_icon("b", "icons/undo.svg", false, "Undo", 32, 28), ui::px(32), ui::px(28), 0, 7, std::nullopt,
       std::nullopt, true, true},
      {"bad bar icon", bar_icon("b", "icons/undo.svg", false, "Undo", -4, 1e9f), ui::px(0), ui::px(10000), 0, 7,
       std::nullopt, std::nullopt, true, true},
      {"marker toggle", marker_toggle("m", "icons/marker.svg", false, "Marker"), ui::px(28), ui::px(26), 0, 7,
       std::nullopt, std::nullopt, true, true},
      {"info tip", info_tip("i", "What it does"), ui::px(16), ui::px(16), 0, 9999, 10, 600, true, true},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ui::Style& s = c.control.style();
    EXPECT_EQ(s.size.width, c.width);
    EXPECT_EQ(s.size.height, c.height);
    // A 0 in the table means that no padding was set, so it is compared with a default length and
    // not with `px(0)`.
    EXPECT_EQ(s.padding.left, c.padding_x ? ui::px(c.padding_x) : ui::Length{});
    EXPECT_EQ(s.padding.right, s.padding.left);
    EXPECT_EQ(s.corner_radii, (ui::Corners<float>{c.radius, c.radius, c.radius, c.radius}));
    EXPECT_EQ(s.text.size, c.text);
    EXPECT_EQ(s.text.weight, c.weight);
    // With no grow and no shrink, a crowded or roomy row cannot change the fixed sizes above.
    EXPECT_EQ(s.grow, 0);
    EXPECT_EQ(s.shrink, 0);
    EXPECT_EQ(s.align_items, ui::Align::center);
    EXPECT_EQ(s.justify_content, c.centred ? ui::Justify::center : ui::Justify::start);
    // Controls whose icon lights up from anywhere over them must join the group, or `face_icon`
    // finds nothing to follow; the labelled buttons stay out and have an empty group name.
    EXPECT_EQ(c.control.group_name(), c.in_group ? kBezelGroup : "");
  }
  EXPECT_EQ(primary_button("p", "Export", std::nullopt).style().gap.width, ui::px(7));
  EXPECT_EQ(secondary_button("s", "Cancel", std::nullopt).style().gap.width, ui::px(6));

  // A tile takes its height from its contents, so only the padding, gap, direction and radius can
  // be checked on an empty one.
  ui::Div empty_tile = tile("t", false, std::nullopt);
  EXPECT_TRUE(empty_tile.child_elements().empty());
  EXPECT_EQ(empty_tile.style().direction, ui::FlexDirection::column);
  EXPECT_EQ(empty_tile.style().padding.top, ui::px(6));
  EXPECT_EQ(empty_tile.style().padding.left, ui::px(6));
  EXPECT_EQ(empty_tile.style().gap.height, ui::px(6));
  EXPECT_EQ(empty_tile.style().size.height, ui::automatic());
  EXPECT_EQ(empty_tile.style().corner_radii.top_left, 12);
  EXPECT_EQ(empty_tile.group_name(), kBezelGroup);

  // Icons inside: 18 on the rail, 14 in bars.
  const auto icon_side = [](ui::Div control) {
    // Relies on the icon being the control's first child; a first child of another type makes the
    // reference cast throw `std::bad_cast` and fails the test. The width is returned by value, so
    // it outlives the control passed in.
    return dynamic_cast<ui::Svg&>(control.child_elements()[0].get()).style().size.width;
  };
  EXPECT_EQ(icon_side(icon_square("q", "icons/plus.svg", ControlKind::ghost, std::nullopt)), ui::px(16));
  EXPECT_EQ(icon_side(rail_button("r", "icons/media.svg", true, std::nullopt)), ui::px(18));
  EXPECT_EQ(icon_side(bar_icon("b", "icons/undo.svg", true, "Undo", 28, 28)), ui::px(14));
  EXPECT_EQ(icon_side(marker_toggle("m", "icons/marker.svg", true, "Marker")), ui::px(14));
}

using Probed = testing::ProbedControl<ui::Svg>;

// A pinned button keeps its look whatever the pointer does, for the pressed and the disabled
// state.
TEST(Buttons, PinnedPrimaryButtons) {
  SeenStyle pressed = testing::seen_style();
  ControlWindow press([&] { return probed(primary_button("p", "Export", ControlState::press), pressed); });
  EXPECT_EQ((*pressed)->inset.top, ui::px(1));
  EXPECT_EQ((*pressed)->background, ui::linear_gradient(180, {ui::rgb(0xBE3000), 0}, {ui::rgb(0xD23F0D), 1}));
  // On a live button these steps would end in the hover look with no offset; the pinned one stays
  // 1 px down.
  press.hover();
  press.release();
  EXPECT_EQ((*pressed)->inset.top, ui::px(1));

  SeenStyle disabled = testing::seen_style();
  ControlWindow off([&] { return probed(primary_button("p", "Export", ControlState::disabled), disabled); });
  // Copied, because the handle shows the style of the latest frame and the comparison below needs
  // the one from before the pointer moved.
  const ui::Style rest = **disabled;
  EXPECT_EQ(rest.opacity, 0.38f);
  // Disabled keeps the gradient of the rest look and is told apart by its opacity of 0.38.
  EXPECT_EQ(rest.background, ui::linear_gradient(180, {ui::rgb(0xE34611), 0}, {ui::rgb(0xBE3000), 1}));
  off.hover();
  off.press();
  EXPECT_EQ(**disabled, rest);
  EXPECT_EQ(off.cursor(), ui::CursorStyle::arrow);
}

TEST(Buttons, ChipsOnStayPutAndChipsOffLightUp) {
  for (bool on : {true, false}) {
    SCOPED_TRACE(on ? "on" : "off");
    SeenStyle seen = testing::seen_style();
    ControlWindow window([&] { return probed(chip("c", "Auto", on, std::nullopt), seen); });
    const ui::Style rest = **seen;
    window.hover();
    // One line tests both passes: with `on` true the style must equal the rest style, with `on`
    // false it must differ.
    EXPECT_EQ(**seen == rest, on);
    if (!on) {
      EXPECT_EQ((*seen)->background, ui::solid(ui::rgb(0x171717)));
      EXPECT_EQ((*seen)->border_colour, ui::rgb(0x262626));
    }
    // The pointer is still over the chip here, so this is the pressed look winning over the
    // hovered one.
    window.press();
    EXPECT_EQ(**seen == rest, on);
  }
}

// The 16 px icon is centred in the 30 px square, which leaves 7 px on each side where the pointer
// is over the square but not the icon. Lighting up there shows that the icon follows the hover
// group and not its own bounds.
TEST(Buttons, AnIconSquareLightsOnlyItsIconAnywhereOverIt) {
  Probed square([] { return icon_square("q", "icons/plus.svg", ControlKind::ghost, std::nullopt); });
  const ui::Style rest = **square.control;
  EXPECT_EQ((*square.child)->text.colour, ui::rgb(0xA1A1A1));
  square.window.hover({38, 38});  // the far corner of the 30 by 30 square, away from the icon
  EXPECT_EQ((*square.child)->text.colour, ui::rgb(0xEDEDED));
  // The square's own style is unchanged by the hover, so a fill, border or shadow added to it by
  // mistake fails here.
  EXPECT_EQ(**square.control, rest);
  EXPECT_EQ(square.window.cursor(), ui::CursorStyle::arrow);
}

// An active rail button has the raised gradient and a white icon, an inactive one the ghost look.
TEST(Buttons, RailButtons) {
  Probed active([] { return rail_button("r", "icons/media.svg", true, std::nullopt); });
  EXPECT_EQ((*active.control)->background, ui::linear_gradient(180, {ui::rgb(0x2B2B2B), 0}, {ui::rgb(0x1F1F1F), 1}));
  EXPECT_EQ((*active.control)->position, ui::Position::relative);
  EXPECT_EQ((*active.child)->text.colour, ui::rgb(0xFFFFFF));

  Probed inactive([] { return rail_button("r", "icons/media.svg", false, std::nullopt); });
  EXPECT_EQ((*inactive.control)->background, kClearFill);
  EXPECT_EQ((*inactive.child)->text.colour, ui::rgb(0xA1A1A1));
  // Unlike an icon square, a rail button reacts twice: its icon brightens and the button itself
  // gets the ghost hover fill.
  inactive.window.hover();
  EXPECT_EQ((*inactive.child)->text.colour, ui::rgb(0xEDEDED));
  EXPECT_EQ((*inactive.control)->background, ui::solid(ui::rgb(0x171717)));
}

TEST(Buttons, BarIconsAndMarkerTogglesShowTheirTips) {
  Probed bar([] { return bar_icon("b", "icons/undo.svg", true, "Undo", 28, 28); });
  EXPECT_EQ((*bar.control)->background, ui::solid(ui::rgb(0x1C1C1C)));
  EXPECT_EQ((*bar.child)->text.colour, ui::rgb(0xFFFFFF));
  bar.window.hover();
  // Hovering alone must not open the tooltip. It appears after a delay, which the test passes by
  // advancing the dispatcher's clock by 600 ms without really waiting.
  EXPECT_FALSE(ui::tooltip_overlay(*bar.window.window));
  bar.window.window.t.dispatcher->advance_clock(ui::Delay::from_milliseconds(600));
  EXPECT_TRUE(ui::tooltip_overlay(*bar.window.window));

  Probed marker([] { return marker_toggle("m", "icons/marker.svg", true, "Marker"); });
  EXPECT_EQ((*marker.child)->text.colour, ui::rgb(0xE34611));
  EXPECT_EQ((*marker.control)->background, kClearFill);
  // The square still gets its ghost hover fill while the orange icon keeps its colour, so the two
  // have to be checked apart.
  marker.window.hover();
  EXPECT_EQ((*marker.child)->text.colour, ui::rgb(0xE34611));
  EXPECT_EQ((*marker.control)->background, ui::solid(ui::rgb(0x171717)));

  // The counterpart: when off, the icon brightens to the ghost hover colour.
  Probed unmarked([] { return marker_toggle("m", "icons/marker.svg", false, "Marker"); });
  unmarked.window.hover();
  EXPECT_EQ((*unmarked.child)->text.colour, ui::rgb(0xEDEDED));
}

TEST(Buttons, AnInfoTipLightensItsRingAndExplains) {
  SeenStyle seen = testing::seen_style();
  ControlWindow window([&] { return probed(info_tip("i", "Louder voices, quieter rooms"), seen); });
  EXPECT_EQ((*seen)->border_widths, (ui::Edges<float>{1, 1, 1, 1}));
  EXPECT_EQ((*seen)->border_colour, ui::rgb(0x2E2E2E));
  EXPECT_EQ((*seen)->text.colour, ui::rgb(0x8A8A8A));
  // An info tip sets no background at all, unlike ghost controls, which have a solid fill of zero
  // alpha.
  EXPECT_EQ((*seen)->background, ui::Background{});
  window.hover({16, 16});
  EXPECT_EQ((*seen)->border_colour, ui::rgb(0xA1A1A1));
  EXPECT_EQ((*seen)->text.colour, ui::rgb(0xEDEDED));
  window.window.t.dispatcher->advance_clock(ui::Delay::from_milliseconds(600));
  EXPECT_TRUE(ui::tooltip_overlay(*window.window));
}

}  // namespace
}  // namespace corvelin::app::controls
