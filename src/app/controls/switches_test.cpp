/*
 * Draws the switch, the stepper and the sunken field and checks the styles they end up with. Most
 * tests keep a control in an in-memory window, move the pointer with hover() or press(), then read
 * the style its probe stored in the latest frame. The parts, glyph sizes and sunken fields need no
 * pointer state, so those tests read style() straight from the built element.
 */
#include "app/controls/switches.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <optional>
#include <string>

#include "app/controls/face.h"
#include "app/controls/testing/control_window.h"
#include "app/controls/testing/style_probe.h"
#include "ui/elements/canvas.h"
#include "ui/testing/test_fonts.h"
#include "ui/text_input/text_area.h"
#include "ui/text_input/text_input.h"

namespace corvelin::app::controls {
namespace {

using testing::ControlWindow;
using testing::probed;
using testing::SeenStyle;

// A switch with its track's and knob's resolved styles.
struct SwitchWindow : testing::ProbedControl<ui::Div> {
  // The builder runs again for each frame, so it captures its arguments by value. The knob is the
  // switch's child 0, the default index of ProbedControl.
  SwitchWindow(bool on, std::optional<ControlState> pinned)
      : ProbedControl([on, pinned] { return switch_("switch", on, pinned); }) {}
  // Other names for the base's two probes. They point into this object, and the window's builder
  // captures its `this`, so a test keeps the object where it was constructed.
  const SeenStyle& track = control;
  const SeenStyle& knob = child;
};

TEST(Switch, OffIsAStillGrooveWithAGreyKnobAtTheLeft) {
  SwitchWindow s(false, std::nullopt);
  // A copy, because each later frame overwrites the probed style; a reference would end up
  // compared with itself. Reading it before any pointer step relies on construction having drawn a
  // frame.
  const ui::Style rest = **s.track;
  EXPECT_EQ(rest.size, (ui::Size<ui::Length>{ui::px(28), ui::px(16)}));
  EXPECT_EQ(rest.corner_radii.top_left, 8);
  EXPECT_EQ(rest.border_widths, (ui::Edges<float>{1, 1, 1, 1}));
  EXPECT_EQ(rest.border_colour, ui::rgb(0x1C1C1C));
  EXPECT_EQ(rest.background, ui::solid(ui::rgb(0x0B0B0B)));
  const ui::Style& knob = **s.knob;
  EXPECT_EQ(knob.position, ui::Position::absolute);
  // The knob keeps a 2 px gap: 2 + 12 + 2 fills the 16 px height, and 2 + 12 leaves 14 of the 28
  // px width free on the right.
  EXPECT_EQ(knob.inset.left, ui::px(2));
  EXPECT_EQ(knob.inset.top, ui::px(2));
  EXPECT_EQ(knob.size, (ui::Size<ui::Length>{ui::px(12), ui::px(12)}));
  EXPECT_EQ(knob.background, ui::linear_gradient(180, {ui::rgb(0x262626), 0}, {ui::rgb(0x1A1A1A), 1}));
  ASSERT_EQ(knob.box_shadows.size(), 2u);
  EXPECT_EQ(knob.box_shadows[0].offset.y, 2);  // the bordered look's highlight, though the knob has no border
  EXPECT_EQ(knob.border_widths, (ui::Edges<float>{}));

  s.window.hover();
  EXPECT_EQ(**s.track, rest);
  EXPECT_EQ(s.window.cursor(), ui::CursorStyle::pointing_hand);
  s.window.press();
  EXPECT_EQ(**s.track, rest);
}

TEST(Switch, OnIsARaisedTrackWithAWhiteKnobThatSinksWhenPressed) {
  SwitchWindow s(true, std::nullopt);
  EXPECT_EQ((*s.track)->border_widths, (ui::Edges<float>{}));
  EXPECT_EQ((*s.track)->background, ui::linear_gradient(180, {ui::rgb(0x2B2B2B), 0}, {ui::rgb(0x1F1F1F), 1}));
  // Mirrors the off position: 14 + 12 = 26, which leaves the same 2 px gap at the right end of the
  // 28 px track.
  EXPECT_EQ((*s.knob)->inset.left, ui::px(14));
  EXPECT_EQ((*s.knob)->background, ui::solid(ui::rgb(0xEDEDED)));
  EXPECT_TRUE((*s.knob)->box_shadows.empty());
  s.window.press();
  // Pressing darkens only the top stop, from 0x2B to 0x19. The bottom stays at 0x1F, so the top is
  // now the darker end and the track looks pushed in.
  EXPECT_EQ((*s.track)->background, ui::linear_gradient(180, {ui::rgb(0x191919), 0}, {ui::rgb(0x1F1F1F), 1}));
}

TEST(Switch, APinnedSwitchIgnoresThePointer) {
  SwitchWindow s(true, ControlState::disabled);
  const ui::Style pinned = **s.track;
  // The literal needs its f suffix: 0.38 as a double differs from the float value, and the exact
  // comparison would fail.
  EXPECT_EQ(pinned.opacity, 0.38f);
  s.window.hover();
  EXPECT_EQ(**s.track, pinned);
  EXPECT_EQ(s.window.cursor(), ui::CursorStyle::arrow);
  s.window.press();
  EXPECT_EQ(**s.track, pinned);
}

TEST(Switch, PartsForViewsThatLayOutTheirOwn) {
  EXPECT_EQ(switch_track(ui::div(), false).style().border_widths, (ui::Edges<float>{1, 1, 1, 1}));
  EXPECT_EQ(switch_track(ui::div(), true).style().border_widths, (ui::Edges<float>{}));
  // Null means that no state styles were attached at all, so a view using the parts has to add its
  // own.
  EXPECT_EQ(switch_track(ui::div(), true).state_styles(), nullptr);
  EXPECT_EQ(switch_knob(ui::div(), true).style().background, ui::solid(ui::rgb(0xEDEDED)));
  EXPECT_EQ(switch_knob(ui::div(), false).style().background,
            ui::linear_gradient(180, {ui::rgb(0x262626), 0}, {ui::rgb(0x1A1A1A), 1}));
}

TEST(Stepper, GlyphsAreHalfTheButtonRoundedAwayFromZero) {
  struct Case {
    float side;
    float width;  // as drawn: bad sides are clamped
    float glyph;
  };
  // Side 23 gives 11.5, which rounds to 12. A negative side and NaN both draw as 0, and 1e30 is
  // cut to 10000 with a glyph of 5000. NaN has its own case because it fails every comparison, so
  // an ordinary min/max clamp can let it through.
  const Case cases[] = {
      {22, 22, 11},        {23, 23, 12}, {0, 0, 0}, {-5, 0, 0}, {std::numeric_limits<float>::quiet_NaN(), 0, 0},
      {1e30f, 10000, 5000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.side);
    ui::Div button = stepper_button("minus", false, true, c.side);
    // The reference cast throws if child 0 is not an Svg, so a changed child order fails here. The
    // glyph belongs to `button`, which must outlive this reference.
    const auto& glyph = dynamic_cast<ui::Svg&>(button.child_elements()[0].get());
    EXPECT_EQ(glyph.style().size, (ui::Size<ui::Length>{ui::px(c.glyph), ui::px(c.glyph)}));
    EXPECT_EQ(button.style().size.width, ui::px(c.width));
  }
}

// A stepper button of side 22 with its glyph's resolved style.
struct StepperButtonWindow : testing::ProbedControl<ui::Svg> {
  explicit StepperButtonWindow(bool is_enabled)
      : ProbedControl([is_enabled] { return stepper_button("plus", true, is_enabled, 22); }) {}
  const SeenStyle& button = control;
  const SeenStyle& glyph = child;
};

TEST(Stepper, AnEnabledButtonLightsUpAndADisabledOneStaysDim) {
  StepperButtonWindow on(true);
  EXPECT_EQ((*on.glyph)->text.colour, ui::rgb(0xA1A1A1));
  on.window.hover();
  // The pointer is 2 px inside the button's corner, while a centred 11 px glyph would begin at 5.5
  // px. The glyph brightens through the button's hover group, without being under the pointer
  // itself.
  EXPECT_EQ((*on.glyph)->text.colour, ui::rgb(0xEDEDED));
  EXPECT_EQ((*on.button)->background, ui::solid(ui::rgb(0x171717)));
  EXPECT_EQ(on.window.cursor(), ui::CursorStyle::pointing_hand);
  on.window.press();
  EXPECT_EQ((*on.button)->background, ui::solid(ui::rgb(0x1F1F1F)));

  StepperButtonWindow off(false);
  EXPECT_EQ((*off.button)->opacity, 0.38f);
  off.window.hover();
  // Disabled and enabled glyphs share one resting colour; the dimming comes from the button's
  // opacity alone.
  EXPECT_EQ((*off.glyph)->text.colour, ui::rgb(0xA1A1A1));
  EXPECT_EQ((*off.button)->background, ui::solid(ui::hsla(0, 0, 0, 0)));
  EXPECT_EQ(off.window.cursor(), ui::CursorStyle::arrow);

  const GlyphColours enabled_glyph = stepper_glyph(true);
  const GlyphColours disabled_glyph = stepper_glyph(false);
  EXPECT_EQ(enabled_glyph.colour, ui::rgb(0xA1A1A1));
  EXPECT_EQ(enabled_glyph.hover, ui::rgb(0xEDEDED));
  EXPECT_EQ(enabled_glyph.opacity, 1);
  EXPECT_EQ(disabled_glyph.colour, ui::rgb(0xA1A1A1));
  EXPECT_EQ(disabled_glyph.opacity, 0.38f);
}

TEST(Stepper, TheValueBoxCentresShortValuesAndWidensForLongOnes) {
  // Stops the test when the fonts fail to register, since the measured widths below depend on the
  // test face.
  ASSERT_TRUE(ui::testing::register_test_fonts());
  struct Case {
    std::string value;
    bool wider;  // than the minimum
  };
  for (const Case& c : {Case{"1", false}, Case{"1234567890 1234567890", true}}) {
    SCOPED_TRACE(c.value);
    std::optional<ui::Bounds> box;
    // The builder writes to `box` by reference, so `box` is declared first and outlives the
    // window. The canvas is absolute and fills the relative value box, so it reports the box's
    // bounds without widening it.
    ControlWindow window(
        [&] {
          ui::Div built =
              stepper(stepper_button("minus", false, true, 22), c.value, stepper_button("plus", true, true, 22), 40);
          // Child 1 lies between the minus and plus buttons. Its family and size are checked
          // before the test face replaces the family.
          ui::Div& value_box = dynamic_cast<ui::Div&>(built.child_elements()[1].get());
          EXPECT_EQ(value_box.style().text.family, "Sometype Mono");
          EXPECT_EQ(value_box.style().text.size, 11.5f);
          EXPECT_EQ(value_box.style().justify_content, ui::Justify::center);
          // A test face of the same kind, and a canvas filling the box to measure it.
          value_box.font_family("DejaVu Sans Mono")
              .relative()
              .child(ui::canvas([&](const ui::Bounds& b, ui::PrepaintContext&) { box = b; }, nullptr)
                         .absolute()
                         .size_full());
          return ui::AnyElement(std::move(built));
        },
        {400, 100});
    ASSERT_TRUE(box);
    if (c.wider) {
      // The 21 characters at about 0.6 of 11.5 px each need roughly 145 px, well past the minimum
      // of 40; a single digit needs about 7.
      EXPECT_GT(box->size.width, 40);
    } else {
      EXPECT_EQ(box->size.width, 40);
    }
  }
}

TEST(Sunken, DressesTheInputAndTheAreaAlike) {
  auto input = std::make_shared<ui::TextField>(false, "one");
  auto area = std::make_shared<ui::TextField>(true, "two");
  const auto update = [](const ui::FieldStep&, ui::Window&) {};
  // Padding and height are set before sunken() runs, so the checks below show that it leaves them
  // alone.
  ui::TextFieldElement single = sunken(ui::TextFieldElement(input, update).padding_x(4).h(30));
  ui::TextFieldElement multi = sunken(ui::TextFieldElement(area, update).padding_x(4).h(80));
  const ui::Style& s = single.style();
  EXPECT_EQ(s.background, ui::solid(ui::rgb(0x0B0B0B)));
  EXPECT_EQ(s.border_colour, ui::rgb(0x222222));
  EXPECT_EQ(s.text.colour, ui::rgb(0xD4D4D4));
  EXPECT_EQ(s.corner_radii, (ui::Corners<float>{7, 7, 7, 7}));
  EXPECT_EQ(s.padding.left, ui::px(4));  // the input's own
  EXPECT_EQ(s.opacity, 1);
  ui::Style without_height = multi.style();
  // The heights differ on purpose, 30 and 80. Levelling them lets one comparison cover the rest of
  // the style.
  without_height.size.height = s.size.height;
  EXPECT_EQ(without_height, s);
  EXPECT_EQ(single.state_styles(), nullptr);
}

}  // namespace
}  // namespace corvelin::app::controls
