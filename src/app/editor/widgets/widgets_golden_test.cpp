// One sheet of every editor widget, at scales 1 and 2, in the application's own fonts, compared with the
// goldens under src/app/editor/goldens (rewrite them with CORVELIN_UPDATE_GOLDENS=1 after checking the new
// pictures). The named marks are checked on the same renderer: they write when laid out.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/editor/widgets/named_mark.h"
#include "app/editor/widgets/save_glyph.h"
#include "app/editor/widgets/widgets.h"
#include "app/shell/assets.h"
#include "app/shell/fonts.h"
#include "app/shell/testing/qt_application.h"
#include "core/testing/checkout.h"
#include "ui/elements/text_element.h"
#include "ui/style/colour.h"
#include "ui/testing/golden.h"
#include "ui/text/text_system.h"
#include "ui/window/render_image.h"

namespace corvelin::app::editor {
namespace {

std::string goldens_folder() { return (checkout::source() / "src/app/editor/goldens").string(); }

ui::Div row() { return ui::div().flex_row().items_center().gap(8); }

ui::Div sheet() {
  ui::Div glyphs = row();
  // Phase 1 comes twice, at 0.3 and 0.8, so the row holds four glyphs. The child call changes the
  // row in place, which is why its result is dropped.
  for (const auto& [phase, value] : std::vector<std::pair<int, float>>{{0, 0.1f}, {1, 0.3f}, {1, 0.8f}, {2, 1.0f}}) {
    glyphs.child(ui::div().size(20).child(save_glyph(phase, value).size_full()));
  }
  ui::Div card = section("Look").w(220);
  card.child(fact("Resolution", "1920 × 1080")).child(fact("Codec", "a value long enough to be cut short"));
  // Everything is placed on one dark root: the rows of widgets stacked in a left column, the card
  // to their right. The glyph row and the card are moved in, so neither can be used after this.
  return ui::div()
      .size_full()
      .bg(ui::rgb(0x0A0A0A))
      .font_family(std::string(fonts::kInterfaceFamily))
      .text_size(13)
      .text_colour(ui::rgb(0xEDEDED))
      .padding(16)
      .flex_row()
      .gap(24)
      .child(ui::div()
                 .flex_col()
                 .gap(12)
                 .child(row().child(button("b1", "Export", true)).child(button("b2", "Cancel", false)))
                 .child(row()
                            .child(button_shape("s1", "Bare", true).bg(ui::rgb(0x262626)))
                            .child(button_shape("s2", "Bare", false).bg(ui::rgb(0x262626))))
                 .child(row().child(pill("p1", "Video", true)).child(pill("p2", "Audio", false)))
                 .child(row()
                            .child(bar_shape("r1", "Snap").bg(ui::rgb(0x1A1A1A)))
                            .child(bar_separator())
                            .child(bar_shape("r2", "Ripple").bg(ui::rgb(0x1A1A1A))))
                 .child(std::move(glyphs)))
      .child(std::move(card));
}

// Prepares what drawing needs in order: the Qt application, then the fonts, then the asset source.
// A failed or skipped SetUp keeps the test body from running.
class WidgetsGolden : public ::testing::Test {
 protected:
  void SetUp() override {
    corvelin::app::shell::testing::ensure_qt_application();
    const std::vector<ui::FontFile> faces = fonts::files();
    // Without fonts a CI run fails, so that missing packages can't pass there unnoticed; elsewhere
    // the test is skipped.
    if (faces.empty()) {
      if (std::getenv("CI")) FAIL() << "built without the font packages (scripts/setup.sh fetches them)";
      GTEST_SKIP() << "built without the font packages, which scripts/setup.sh fetches: the goldens use them";
    }
    ASSERT_TRUE(ui::TextSystem::shared().add_fonts(faces));
    ui::set_asset_source(std::make_shared<Assets>());
  }
  // The asset source is shared by the process, so it is cleared for the tests that follow.
  // GoogleTest calls this after a skipped SetUp too, when no source was set.
  void TearDown() override { ui::set_asset_source(nullptr); }
};

TEST_F(WidgetsGolden, EveryWidgetAtBothScales) {
  for (const float scale : {1.0f, 2.0f}) {
    // The sheet is built anew for each scale, on a canvas of 520 by 200.
    const ui::Bitmap picture = ui::render_to_image([] { return ui::AnyElement(sheet()); }, {520, 200}, scale);
    // Gives "widgets_x1" and "widgets_x2". The cast drops fractions, so a scale of 1.5 would share
    // the first name.
    const std::string name = "widgets_x" + std::to_string(static_cast<int>(scale));
    const ui::testing::GoldenCheck check = ui::testing::check_golden(picture, goldens_folder(), name);
    // An EXPECT rather than an ASSERT, so a mismatch at scale 1 still lets scale 2 be compared.
    EXPECT_TRUE(check.matched) << name << ": " << check.message;
  }
}

TEST_F(WidgetsGolden, ANamedMarkKeepsTheBoundsItWasLastLaidOutWith) {
  // One registry outlives all three renders, so what an earlier frame wrote is still there when a
  // later one lays out its marks.
  auto registry = std::make_shared<drive::NamedMarks>();
  // Puts the mark "chip" in an absolutely placed box, so the expected bounds are simply the left
  // edge and width passed in.
  const auto marked = [&](float left, float width) {
    return ui::div().absolute().left(left).top(10).w(width).h(20).child(named_mark("chip", registry));
  };
  (void)ui::render_to_image([&] { return ui::AnyElement(ui::div().size_full().relative().child(marked(5, 40))); },
                            {200, 100}, 1);
  (void)ui::render_to_image([&] { return ui::AnyElement(ui::div().size_full().relative().child(marked(50, 30))); },
                            {200, 100}, 1);
  // The second render replaced the entry under "chip" instead of adding another.
  ASSERT_EQ(registry->size(), 1u);
  // 50 and 30 are the second render's box; 5 and 40 would mean that the first one had stuck.
  EXPECT_EQ(registry->at("chip").origin.x, 50);
  EXPECT_EQ(registry->at("chip").size.width, 30);
  // Two marks of one name in one frame: the one laid out last.
  (void)ui::render_to_image(
      [&] { return ui::AnyElement(ui::div().size_full().relative().child(marked(10, 20)).child(marked(120, 60))); },
      {200, 100}, 1);
  // The box at 120 is the second child, so its mark is laid out after the one at 10 and overwrites
  // it.
  EXPECT_EQ(registry->at("chip").origin.x, 120);
  EXPECT_EQ(registry->at("chip").size.width, 60);
}

}  // namespace
}  // namespace corvelin::app::editor
