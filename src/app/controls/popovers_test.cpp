/*
 * Checks the popover surface and the status line on the elements' own styles, the pulse's ring at
 * the start, middle and end of its cycle, and when a pulse runs at all. The last is seen in two
 * ways: by whether pulsing wraps the element, and by whether a window showing it goes on drawing.
 */
#include "app/controls/popovers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "app/controls/look.h"
#include "app/shell/model/motion.h"
#include "ui/testing/test_window.h"

namespace corvelin::app::controls {
namespace {

TEST(Popovers, ASurfaceReplacesTheShadowsItHad) {
  // The element starts with a red shadow, so a list that was added to instead of replaced would
  // have two entries.
  const ui::Div surface = popover_surface(
      ui::div().w(200).shadow({ui::BoxShadow{.colour = ui::rgb(0xFF0000), .offset = {1, 1}, .blur = 4}}));
  const ui::Style& s = surface.style();
  EXPECT_EQ(s.corner_radii, (ui::Corners<float>{12, 12, 12, 12}));
  EXPECT_EQ(s.background, ui::solid(ui::rgb(0x171717)));
  EXPECT_EQ(s.border_widths, (ui::Edges<float>{1, 1, 1, 1}));
  EXPECT_EQ(s.border_colour, ui::rgb(0x232323));
  EXPECT_EQ(s.box_shadows,
            (std::vector<ui::BoxShadow>{{.colour = ui::rgba(0x000000A6), .offset = {0, 14}, .blur = 36}}));
  EXPECT_EQ(s.size.width, ui::px(200));  // the caller's
}

TEST(Popovers, AStatusLineKeepsItsTextGreyWhateverTheDot) {
  // One colour is about half transparent and the other wholly so: the dot must keep either alpha,
  // and the text must take nothing from them.
  for (const ui::Hsla colour : {ui::rgba(0x22C55E80), ui::rgba(0xEF444400)}) {
    ui::Div line = status_line(colour, "Saved");
    EXPECT_EQ(line.style().text.colour, ui::rgb(0xA1A1A1));
    EXPECT_EQ(line.style().text.size, 12);
    EXPECT_EQ(line.style().gap.width, ui::px(7));
    EXPECT_EQ(line.style().align_items, ui::Align::center);
    ASSERT_EQ(line.child_elements().size(), 2u);
    const auto& dot = dynamic_cast<ui::Div&>(line.child_elements()[0].get());
    EXPECT_EQ(dot.style().size, (ui::Size<ui::Length>{ui::px(6), ui::px(6)}));
    EXPECT_EQ(dot.style().corner_radii.top_left, 9999);
    EXPECT_EQ(dot.style().background, ui::solid(colour));  // alpha kept
    EXPECT_EQ(dot.style().shrink, 0);
  }
}

TEST(Pulse, TheRingGrowsAndFadesOverTheEasedCycle) {
  const std::vector<ui::BoxShadow> base = live(ControlKind::primary, ControlState::rest).shadows();
  struct Case {
    float t;  // of the 2 second cycle
    float spread, alpha;
  };
  // Eased by 1 - (1 - t)²: half-way through time is three quarters of the way out.
  for (const Case& c : {Case{0, 0, 0.4f}, Case{0.5f, 7.5f, 0.1f}, Case{1, 10, 0}}) {
    SCOPED_TRACE(c.t);
    const std::vector<ui::BoxShadow> shadows = pulse_shadows(motion::ease_out_quad(c.t));
    ASSERT_EQ(shadows.size(), base.size() + 1);
    // The ring is the added last entry; what stands before it must be the button's own shadows,
    // unchanged and in order.
    EXPECT_TRUE(std::equal(base.begin(), base.end(), shadows.begin()));
    const ui::BoxShadow& ring = shadows.back();
    EXPECT_FLOAT_EQ(ring.spread, c.spread);
    EXPECT_NEAR(ring.colour.a, c.alpha, 1e-6);
    // With the alpha set to 1 the colour can be compared apart from the fade.
    ui::Hsla opaque = ring.colour;
    opaque.a = 1;
    EXPECT_EQ(opaque, ui::rgb(0xE34611));
    EXPECT_EQ(ring.blur, 0);
    EXPECT_EQ(ring.offset, (ui::Point{0, 0}));
    EXPECT_FALSE(ring.inset);
  }
}

// Whether pulsing gave the element back as it was, and whether a window showing it keeps drawing.
struct PulseCase {
  bool on;
  bool reduce_motion;
  bool animated;
};

TEST(Pulse, RunsOnlyWhenOnAndMotionIsNotReduced) {
  for (const PulseCase& c : {PulseCase{true, false, true}, PulseCase{false, false, false}, PulseCase{true, true, false},
                             PulseCase{false, true, false}}) {
    SCOPED_TRACE(::testing::Message() << "on " << c.on << ", reduced " << c.reduce_motion);
    ui::AnyElement shown = pulsing(ui::div().id("record").size(20), "pulse", c.on, c.reduce_motion);
    // Left still, the element comes back as the Div it was and the cast succeeds; an animated one
    // is wrapped in another type, so the cast gives null.
    EXPECT_EQ(dynamic_cast<ui::Div*>(&shown.get()) == nullptr, c.animated);

    ui::TestWindow window([&](ui::Window&) {
      return ui::AnyElement(
          ui::div().size_full().child(pulsing(ui::div().id("record").size(20), "pulse", c.on, c.reduce_motion)));
    });
    // Counted before settling, so only drawing done afterwards makes a difference; a still element
    // must leave the count unchanged.
    const int before = window.renders();
    window.settle();
    window.settle();
    EXPECT_EQ(window.renders() > before, c.animated);
  }
}

}  // namespace
}  // namespace corvelin::app::controls
