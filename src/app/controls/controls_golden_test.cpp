// One sheet of every control of the kit in every state, at scales 1 and 2, in the application's own
// fonts and icons, compared with the goldens beside this file (rewrite them with CORVELIN_UPDATE_GOLDENS=1
// after checking the new pictures).

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/controls/buttons.h"
#include "app/controls/face.h"
#include "app/controls/grooves.h"
#include "app/controls/popovers.h"
#include "app/controls/switches.h"
#include "app/shell/assets.h"
#include "app/shell/fonts.h"
#include "core/testing/checkout.h"
#include "ui/elements/text_element.h"
#include "ui/testing/golden.h"
#include "ui/text/text_system.h"
#include "ui/text_input/text_field.h"
#include "ui/window/render_image.h"

namespace corvelin::app::controls {
namespace {

using K = ControlKind;
using S = ControlState;

// The order gives the columns of the face grid and the order of the button rows, so reordering or
// adding states changes the pictures and needs new goldens.
constexpr std::array kSheetStates{S::rest, S::hover, S::press, S::focus, S::disabled};

// Taken from the source checkout, so the goldens are found, and rewritten, in the source tree.
std::string goldens_folder() { return (checkout::source() / "src/app/controls/goldens").string(); }

// The base of most lines of the sheet. Callers may chain further calls to replace its defaults, as
// the dividers do with `items_stretch` and the last line with `items_start`.
ui::Div row() { return ui::div().flex_row().items_center().gap(8); }

// Every kind pinned to every state, a row per kind.
ui::Div faces() {
  ui::Div grid = ui::div().flex_col().gap(6);
  // Walks the whole list of kinds, so a kind added to `kControlKinds` gets a row here without an
  // edit, and its golden must be redrawn.
  for (K kind : kControlKinds) {
    ui::Div line = row();
    for (S state : kSheetStates) {
      // The boxes have no id, which a live face would need to react; a forced face shows its state
      // through the base style, so a single drawn frame is enough.
      line.child(
          forced(ui::div().w(64).h(24).rounded(8).flex_row().items_center().justify_center().child(ui::text("Label")),
                 kind, state));
    }
    // Moved because the finished line belongs to the grid from here on.
    grid.child(std::move(line));
  }
  return grid;
}

// Four items that show a track in one picture: the chosen one, a plain one, and two pinned to
// hover and press. `compact` goes to both the track and its items, which must agree on it.
ui::Div segmented(bool compact) {
  return track_of(compact)
      .child(track_item("a", compact, "Auto", true, std::nullopt))
      .child(track_item("b", compact, "Manual", false, std::nullopt))
      .child(track_item("c", compact, "Off", false, S::hover))
      .child(track_item("d", compact, "Held", false, S::press));
}

// A text field with fixed text. Its callback does nothing, since the sheet is drawn and not typed
// into, and the state object is shared with the element, which keeps it alive after this function
// returns.
ui::TextFieldElement field(bool multi_line, const std::string& text, float height) {
  auto state = std::make_shared<ui::TextField>(multi_line, text);
  return sunken(ui::TextFieldElement(state, [](const ui::FieldStep&, ui::Window&) {})
                    .border(1)
                    .padding_x(8)
                    .padding_y(4)
                    .w(120)
                    .h(height));
}

// Builds the whole sheet from scratch on each call: every section is a local that is moved into
// the tree at the end, so a second picture needs a second call.
ui::Div sheet() {
  // Four switches for each value, eight in all: one that is not pinned, then press, focus and
  // disabled.
  ui::Div switches = row();
  for (bool on : {false, true}) {
    switches.child(switch_("s" + std::to_string(on), on, std::nullopt));
    for (S state : {S::press, S::focus, S::disabled}) switches.child(switch_("sp", on, state));
  }
  // An empty tick box, a ticked one with a 12 px check centred in its 14 px box, and a well as
  // used for a key combination.
  ui::Div ticks = row()
                      .child(tick_paint(ui::div().size(14).rounded(4), false))
                      .child(tick_paint(ui::div().size(14).rounded(4).flex_row().items_center().justify_center().child(
                                            icon("icons/check.svg", ui::rgb(0xFFFFFF)).size(12)),
                                        true))
                      .child(field_well(
                          ui::div().w(100).h(26).padding_x(8).flex_row().items_center().child(ui::text("Ctrl+Alt+Z"))));
  ui::Div steppers =
      row()
          .child(stepper(stepper_button("m", false, true, 22), "12", stepper_button("p", true, true, 22), 36))
          .child(stepper(stepper_button("m", false, false, 22), "0", stepper_button("p", true, false, 22), 36))
          .child(field(false, "Take 61", 28))
          .child(field(true, "Two lines\nof notes", 48));
  ui::Div primaries = row();
  ui::Div secondaries = row();
  ui::Div chips = row();
  for (S state : kSheetStates) {
    primaries.child(primary_button("p", "Export", state));
    secondaries.child(secondary_button("s", "Cancel", state));
  }
  // Chips are shown in three states for each value, six in all; focus and disabled are covered for
  // the chip kinds by the grid of faces.
  for (bool on : {false, true}) {
    for (S state : {S::rest, S::hover, S::press}) chips.child(chip("c", on ? "On" : "Off", on, state));
  }
  // Tiles take their size from their contents, so they get a width of 60 and a text here; the
  // other controls bring their own size.
  ui::Div icons = row()
                      .child(tile("t", false, std::nullopt).w(60).child(ui::text("Tile")))
                      .child(tile("t", true, std::nullopt).w(60).child(ui::text("Tile on")))
                      .child(icon_square("q", "icons/plus.svg", K::ghost, std::nullopt))
                      .child(icon_square("q", "icons/plus.svg", K::ghost, S::hover))
                      .child(rail_button("r", "icons/media.svg", true, std::nullopt))
                      .child(rail_button("r", "icons/media.svg", false, std::nullopt))
                      .child(rail_button("r", "icons/media.svg", false, S::disabled))
                      .child(bar_icon("b", "icons/undo.svg", true, "Undo", 28, 28))
                      .child(bar_icon("b", "icons/undo.svg", false, "Undo", 28, 28))
                      .child(marker_toggle("m", "icons/marker.svg", true, "Marker"))
                      .child(marker_toggle("m", "icons/marker.svg", false, "Marker"))
                      .child(info_tip("i", "Explains"));
  // Stretching replaces the centring set by `row`, so the dividers directly in this line fill its
  // height of 60. The last two run the other way and therefore sit in a column of their own, 80
  // wide.
  ui::Div dividers = row()
                         .h(60)
                         .items_stretch()
                         .child(panel_divider(true, false))
                         .child(panel_divider(true, true))
                         .child(tinted_divider(true, true, false, ui::rgb(0xF0562A)))
                         .child(tinted_divider(true, true, true, ui::rgb(0xF0562A)))
                         .child(ui::div()
                                    .w(80)
                                    .flex_col()
                                    .justify_center()
                                    .gap(20)
                                    .child(panel_divider(false, false))
                                    .child(panel_divider(false, true)));
  // The second dot's colour ends in an alpha byte of 0x80, which is 128 of 255 or about half, so
  // the picture also covers a translucent status colour.
  ui::Div popover = popover_surface(ui::div().flex_col().gap(6).padding(10).w(150))
                        .child(status_line(ui::rgb(0x22C55E), "Saved"))
                        .child(status_line(ui::rgba(0xE3461180), "Recording, half seen"));
  // Font family, text size and text colour are set once at the root, for the labels that bring
  // none of their own.
  return ui::div()
      .size_full()
      .bg(ui::rgb(0x0A0A0A))
      .font_family(std::string(fonts::kInterfaceFamily))
      .text_size(12)
      .text_colour(ui::rgb(0xEDEDED))
      .padding(16)
      .flex_row()
      .gap(24)
      .child(faces())
      .child(ui::div()
                 .flex_col()
                 .gap(12)
                 .child(row().child(segmented(true)).child(segmented(false)))
                 .child(std::move(switches))
                 .child(std::move(ticks))
                 .child(std::move(steppers))
                 .child(std::move(primaries))
                 .child(std::move(secondaries))
                 .child(std::move(chips))
                 .child(std::move(icons))
                 .child(row().items_start().child(std::move(dividers)).child(std::move(popover))));
}

// Fonts, asset source and an empty icon cache must be in place before the first picture is drawn,
// since text and icons are both part of what is compared.
TEST(ControlsGolden, EveryControlInEveryStateAtBothScales) {
  const std::vector<ui::FontFile> faces = fonts::files();
  // Text drawn in other fonts could not match the goldens. Where the variable CI is set, even to
  // an empty value, that is a failure, so the check cannot drop out unnoticed; elsewhere the test
  // is skipped. Both macros return from the test.
  if (faces.empty()) {
    if (std::getenv("CI")) FAIL() << "built without the font packages (scripts/setup.sh fetches them)";
    GTEST_SKIP() << "built without the font packages, which scripts/setup.sh fetches: the goldens are drawn in them";
  }
  // Stops here when the fonts cannot be added. Nothing global has been replaced yet but the font
  // list, so the clean-up at the end is not needed.
  ASSERT_TRUE(ui::TextSystem::shared().add_fonts(faces));
  ui::set_asset_source(std::make_shared<Assets>());
  // Icons cached earlier in this process may have come from another asset source, so they are
  // dropped before drawing.
  ui::clear_icon_cache();
  for (const float scale : {1.0f, 2.0f}) {
    const ui::Bitmap picture = ui::render_to_image([] { return ui::AnyElement(sheet()); }, {1020, 470}, scale);
    // The scale is cut to a whole number: 2.0 gives "controls_x2". A scale of 1.5 would also give
    // "controls_x1" and share a golden with scale 1.
    const std::string name = "controls_x" + std::to_string(static_cast<int>(scale));
    const ui::testing::GoldenCheck check = ui::testing::check_golden(picture, goldens_folder(), name);
    // An expectation and not an assertion, so a mismatch at scale 1 still lets scale 2 be compared
    // and the lines after the loop run.
    EXPECT_TRUE(check.matched) << name << ": " << check.message;
  }
  // The asset source and the icon cache are global, so both are reset for tests that run later in
  // the same process.
  ui::set_asset_source(nullptr);
  ui::clear_icon_cache();
}

}  // namespace
}  // namespace corvelin::app::controls
