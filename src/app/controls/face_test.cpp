/*
 * Tests faces by drawing a small control in a test window and reading its resolved style after
 * each pointer or keyboard step. `FacedControl` holds one dressed element with a focus target, and
 * `IconRow` holds icons inside and outside a hover group. The tests go from live faces, through
 * the focus ring and pinned states, to tinted faces and icons. Both helpers hand their window a
 * callback that captures `this`, so they have to stay where they were built.
 */
#include "app/controls/face.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/controls/testing/control_window.h"
#include "app/controls/testing/style_probe.h"

namespace corvelin::app::controls {
namespace {

using testing::ControlWindow;
using testing::probed;
using testing::SeenStyle;

// Ghost faces rest on a fill of this colour, with an alpha of zero.
const ui::Hsla kClear = ui::hsla(0, 0, 0, 0);

ui::Background fill(std::uint32_t colour) { return ui::solid(ui::rgb(colour)); }

// A 50 by 30 control the keyboard can reach, dressed by `dress`, its resolved style seen after each frame.
struct FacedControl {
  // The window calls the builder again for later frames, so `dress` is copied into the callback
  // while `focus` and `seen` are reached through `this`.
  explicit FacedControl(std::function<ui::Div(ui::Div)> dress)
      : window([this, dress] { return probed(dress(ui::div().id("control").w(50).h(30).track_focus(focus)), seen); }) {}

  const ui::Style& style() const { return **seen; }
  // Recognises the ring by the first shadow in the list: the accent orange with a spread of 4. An
  // empty list counts as no ring.
  bool ringed() const {
    const auto& shadows = style().box_shadows;
    return !shadows.empty() && shadows[0].colour == ui::rgb(0xF0562A) && shadows[0].spread == 4;
  }

  // `focus` and `seen` must stay above `window`: members are initialised in order of declaration,
  // and the window's builder uses both.
  ui::FocusHandle focus;
  SeenStyle seen = testing::seen_style();
  ControlWindow window;
};

TEST(Face, FollowsThePointerAndThePressedLookWins) {
  FacedControl c([](ui::Div d) { return face(std::move(d), ControlKind::ghost); });
  EXPECT_EQ(c.style().background, ui::solid(kClear));
  EXPECT_EQ(c.style().text.colour, ui::rgb(0xA1A1A1));

  c.window.hover();
  EXPECT_EQ(c.style().background, fill(0x171717));
  EXPECT_EQ(c.style().text.colour, ui::rgb(0xEDEDED));
  EXPECT_EQ(c.window.cursor(), ui::CursorStyle::pointing_hand);

  // Hover and press styles both apply now. The fill is the pressed 0x1F1F1F and not the hovered
  // 0x171717, so press wins, and releasing falls back to the hover look, not to rest.
  c.window.press();  // still hovered
  EXPECT_EQ(c.style().background, fill(0x1F1F1F));
  c.window.release();
  EXPECT_EQ(c.style().background, fill(0x171717));
  c.window.leave();
  EXPECT_EQ(c.style().background, ui::solid(kClear));
  EXPECT_EQ(c.window.cursor(), ui::CursorStyle::arrow);
}

// Press carries a whole look of its own, border included, so pressing sets the border back to the
// rest colour 0x222222 instead of keeping the hovered 0x2E2E2E.
TEST(Face, SunkenBorderLightsUnderThePointerButNotWhilePressed) {
  FacedControl c([](ui::Div d) { return face(std::move(d), ControlKind::sunken); });
  EXPECT_EQ(c.style().border_widths, (ui::Edges<float>{1, 1, 1, 1}));
  EXPECT_EQ(c.style().border_colour, ui::rgb(0x222222));
  c.window.hover();
  EXPECT_EQ(c.style().border_colour, ui::rgb(0x2E2E2E));
  c.window.press();
  EXPECT_EQ(c.style().border_colour, ui::rgb(0x222222));
}

TEST(Face, APressedPrimaryMovesDownAPixelAndBack) {
  FacedControl c([](ui::Div d) { return face(std::move(d), ControlKind::primary); });
  // The top inset is automatic at rest, not 0, so going back has to restore "unset"; a press look
  // that left a value behind would fail the last check.
  const ui::Length rest = c.style().inset.top;
  EXPECT_EQ(rest, ui::automatic());
  c.window.hover();
  EXPECT_EQ(c.style().inset.top, rest);
  c.window.press();
  EXPECT_EQ(c.style().inset.top, ui::px(1));
  EXPECT_EQ(c.style().background, ui::linear_gradient(180, {ui::rgb(0xBE3000), 0}, {ui::rgb(0xD23F0D), 1}));
  c.window.release();
  EXPECT_EQ(c.style().inset.top, rest);
}

// Kinds whose hover look equals their rest look. `same_pressed` tells whether the press look is
// equal too: for raised it differs, for chip_on it is the same, and a groove has no state styles
// at all.
TEST(Face, LooksThatDoNotChangeUnderThePointer) {
  struct Case {
    ControlKind kind;
    bool same_pressed;
    ui::CursorStyle cursor;
  };
  const Case cases[] = {
      {ControlKind::raised, false, ui::CursorStyle::pointing_hand},
      {ControlKind::chip_on, true, ui::CursorStyle::pointing_hand},
      {ControlKind::groove, true, ui::CursorStyle::arrow},  // a groove never reacts, and has no cursor
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(int(k.kind));
    // The kind is copied into the closure, since the window keeps the builder and uses it for
    // later frames.
    FacedControl c([kind = k.kind](ui::Div d) { return face(std::move(d), kind); });
    const ui::Style rest = c.style();
    c.window.hover();
    EXPECT_EQ(c.style(), rest);
    // Shows that a face can have the pointing hand without any visible change on hover; only the
    // groove keeps the arrow.
    EXPECT_EQ(c.window.cursor(), k.cursor);
    c.window.press();
    EXPECT_EQ(c.style() == rest, k.same_pressed);
  }
}

// The ring belongs to keyboard focus. Focus set by code gives none, and the hover look hides it
// for as long as the pointer is over the control.
TEST(Face, TheFocusRingShowsOnlyFromTheKeyboardAndHidesUnderThePointer) {
  FacedControl c([](ui::Div d) { return face(std::move(d), ControlKind::secondary); });
  c.window.step([&] { c.focus.focus(*c.window.window); });
  EXPECT_FALSE(c.ringed());  // focused by a view, not by a key

  c.window.focus_by_keyboard(c.focus);
  ASSERT_TRUE(c.ringed());
  const auto& ringed = c.style().box_shadows;
  // Two ring shadows and the two of the secondary look itself. The orange one reaches 4 px out and
  // the dark one 2 px, and the fill stays that of the rest look.
  ASSERT_EQ(ringed.size(), 4u);
  EXPECT_EQ(ringed[1], (ui::BoxShadow{.colour = ui::rgb(0x111111), .offset = {0, 0}, .blur = 0, .spread = 2}));
  EXPECT_EQ(c.style().background, ui::linear_gradient(180, {ui::rgb(0x242424), 0}, {ui::rgb(0x1A1A1A), 1}));

  c.window.hover();  // the hover look sets the whole shadow list
  EXPECT_FALSE(c.ringed());
  EXPECT_EQ(c.style().box_shadows.size(), 2u);
  // The focus never left the control, so the ring is back once the hover look no longer applies.
  c.window.leave();
  EXPECT_TRUE(c.ringed());

  // A groove shows no ring even with the keyboard on it.
  FacedControl groove([](ui::Div d) { return face(std::move(d), ControlKind::groove); });
  // `dress` returns early for a groove, before it sets a focus style, so there is nothing to show.
  groove.window.focus_by_keyboard(groove.focus);
  EXPECT_FALSE(groove.ringed());
}

// Each case is dressed with one fixed state, then hovered and pressed, and must keep exactly the
// same style.
TEST(Face, PinnedStatesIgnoreThePointer) {
  struct Case {
    const char* what;
    std::function<ui::Div(ui::Div)> dress;
    float opacity;
    bool ringed;
    ui::Length top;
    ui::CursorStyle cursor;
  };
  // The cursor is the arrow in all four, because `forced` sets none. `top` is 1 px for the pressed
  // look alone, and the ring shows for the pinned focus look although nothing has the focus.
  const Case cases[] = {
      {"disabled", [](ui::Div d) { return forced(std::move(d), ControlKind::primary, ControlState::disabled); }, 0.38f,
       false, ui::automatic(), ui::CursorStyle::arrow},
      {"not enabled", [](ui::Div d) { return enabled(std::move(d), ControlKind::primary, false); }, 0.38f, false,
       ui::automatic(), ui::CursorStyle::arrow},
      {"pressed", [](ui::Div d) { return forced(std::move(d), ControlKind::primary, ControlState::press); }, 1, false,
       ui::px(1), ui::CursorStyle::arrow},
      {"focused", [](ui::Div d) { return forced(std::move(d), ControlKind::primary, ControlState::focus); }, 1, true,
       ui::automatic(), ui::CursorStyle::arrow},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    FacedControl c(k.dress);
    // A copy of the style before the pointer arrives; the reference from `style` would follow
    // later frames.
    const ui::Style pinned = c.style();
    EXPECT_EQ(pinned.opacity, k.opacity);
    EXPECT_EQ(c.ringed(), k.ringed);
    EXPECT_EQ(pinned.inset.top, k.top);
    // Pinned faces keep the 1 px border of the kind, so switching between live and pinned does not
    // change its width.
    EXPECT_EQ(pinned.border_widths, (ui::Edges<float>{1, 1, 1, 1}));
    c.window.hover();
    EXPECT_EQ(c.style(), pinned);
    EXPECT_EQ(c.window.cursor(), k.cursor);
    c.window.press();
    EXPECT_EQ(c.style(), pinned);
  }
  // Disabled keeps the rest colours.
  FacedControl off([](ui::Div d) { return enabled(std::move(d), ControlKind::chip, false); });
  // The fill and border are those of a chip at rest, since the disabled look is told apart by
  // other means than its colours.
  EXPECT_EQ(off.style().background, fill(0x121212));
  EXPECT_EQ(off.style().border_colour, ui::rgb(0x1C1C1C));
  // The same call with true gives a live face, which takes the hover fill.
  FacedControl on([](ui::Div d) { return enabled(std::move(d), ControlKind::chip, true); });
  on.window.hover();
  EXPECT_EQ(on.style().background, fill(0x171717));
}

// The tint has an alpha byte of 0x80, so comparing whole colours also proves that the alpha
// survives. Fill and ring still change from state to state; the text colour alone stays.
TEST(Face, TintedFacesKeepTheTintInEveryState) {
  const ui::Hsla tint = ui::rgba(0x3399FF80);
  FacedControl c([tint](ui::Div d) { return face_tinted(std::move(d), ControlKind::flat, tint); });
  EXPECT_EQ(c.style().text.colour, tint);
  c.window.focus_by_keyboard(c.focus);
  EXPECT_TRUE(c.ringed());
  EXPECT_EQ(c.style().text.colour, tint);
  c.window.hover();
  EXPECT_EQ(c.style().background, fill(0x161616));
  EXPECT_EQ(c.style().text.colour, tint);
  c.window.press();
  EXPECT_EQ(c.style().background, fill(0x1A1A1A));
  EXPECT_EQ(c.style().text.colour, tint);

  // A groove is tinted before the early return in `dress`, so it has the tint and yet no cursor.
  FacedControl groove([tint](ui::Div d) { return face_tinted(std::move(d), ControlKind::groove, tint); });
  EXPECT_EQ(groove.style().text.colour, tint);
  EXPECT_EQ(groove.window.cursor(), ui::CursorStyle::arrow);
}

// Two face icons in a 60 by 30 member of the hover group, and one outside it.
struct IconRow {
  // `pinned` goes to all three icons. The third one is a sibling of the group, not a member, and
  // so must not react when the group is hovered.
  explicit IconRow(std::optional<ControlState> pinned)
      : window([this, pinned] {
          return ui::AnyElement(
              ui::div()
                  .flex_row()
                  .child(ui::div()
                             .id("group")
                             .group(std::string(kBezelGroup))
                             .flex_row()
                             .w(60)
                             .h(30)
                             .child(probed(face_icon("icons/plus.svg", ControlKind::ghost, pinned), first))
                             .child(probed(face_icon("icons/minus.svg", ControlKind::ghost, pinned), second)))
                  .child(probed(face_icon("icons/check.svg", ControlKind::ghost, pinned), outside)));
        }) {}

  // Declared before `window` for the same reason as in `FacedControl`: its builder uses the three
  // handles.
  SeenStyle first = testing::seen_style();
  SeenStyle second = testing::seen_style();
  SeenStyle outside = testing::seen_style();
  ControlWindow window;
};

TEST(FaceIcon, LightsUpWithItsHoverGroupUnlessPinned) {
  IconRow row(std::nullopt);
  // The loop goes over copies of the handles, which still refer to the styles captured by the
  // window.
  for (const SeenStyle& icon : {row.first, row.second, row.outside}) {
    EXPECT_EQ((*icon)->text.colour, ui::rgb(0xA1A1A1));
    EXPECT_EQ((*icon)->size.width, ui::px(16));
    EXPECT_EQ((*icon)->grow, 0);
    EXPECT_EQ((*icon)->shrink, 0);
  }
  // The two 16 px icons take up only the first 32 px of the group's 60, so this point can light
  // them through the group alone.
  row.window.hover({65, 35});  // the far corner of the group, over neither icon
  EXPECT_EQ((*row.first)->text.colour, ui::rgb(0xEDEDED));
  EXPECT_EQ((*row.second)->text.colour, ui::rgb(0xEDEDED));
  EXPECT_EQ((*row.outside)->text.colour, ui::rgb(0xA1A1A1));
  row.window.leave();
  EXPECT_EQ((*row.first)->text.colour, ui::rgb(0xA1A1A1));

  // Lit without any pointer, as the pinned state picks the colour when the icon is built.
  IconRow pinned(ControlState::hover);
  EXPECT_EQ((*pinned.first)->text.colour, ui::rgb(0xEDEDED));
  IconRow disabled(ControlState::disabled);
  disabled.window.hover({65, 35});
  // Disabled has the same icon colour as rest, and it stays even though the enclosing group is
  // hovered.
  EXPECT_EQ((*disabled.first)->text.colour, ui::rgb(0xA1A1A1));
}

}  // namespace
}  // namespace corvelin::app::controls
