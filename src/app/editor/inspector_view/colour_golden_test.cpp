// Colour mode's inspector at 1340 × 860, scales 1 and 2, against the goldens under src/app/editor/goldens
// (rewrite them with CORVELIN_UPDATE_GOLDENS=1 after looking at the new pictures): the look tiles with the
// pictures rendered for them and, with the Light and Colour sections folded, the wheels on their rendered
// face with the midtones puck pushed out and the mixer with a colour picked.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/drawing/testing/golden_canvas.h"
#include "app/editor/editor.h"
#include "app/editor/inspector_view/colour_rows.h"
#include "app/editor/mode.h"
#include "app/editor/open_project.h"
#include "app/editor/testing/opened_editor.h"
#include "app/editor/testing/window_goldens.h"
#include "app/inspector/field_input.h"
#include "app/inspector/grade_control.h"
#include "core/files/project_folder.h"
#include "core/testing/checkout.h"
#include "format/sv/sv_look_grade.h"

namespace corvelin::app::editor::colour_view {
namespace {

using testing::OpenedEditor;

class ColourGolden : public drawing::testing::GoldenCanvas {};

TEST_F(ColourGolden, TheColourPanelWithItsPictures) {
  OpenedEditor opened;
  const std::filesystem::path luts =
      project_folder::ProjectFolder::from_project_file(opened.package().twin()).assets_folder() / "lut";
  std::filesystem::create_directories(luts);
  std::ofstream(luts / "swap.cube") << "LUT_3D_SIZE 2\n0 0 0\n0 0 1\n0 1 0\n0 1 1\n1 0 0\n1 0 1\n1 1 0\n1 1 1\n";
  auto& h = opened.h();
  h.act([](Editor& e, ui::Context<Editor>& cx) {
    e.show_first_run = false;
    e.set_mode(Mode::colour, cx);
  });
  // The tick lists the looks and renders the tiles one after another as the column is drawn.
  ui::WindowOptions options;
  options.size = testing::kGoldenWindow;
  {
    ui::Window window(*h.test_app().app, options, *h.weak().upgrade());
    for (int i = 0; i < 40; ++i) {
      (void)window.draw_now();
      h.act([](Editor&, ui::Context<Editor>&) {});
      h.advance(std::chrono::milliseconds(100));
      if (opened.open().colour_ui.tiles.size() >= 2 && !opened.open().colour_ui.rendering) break;
    }
  }
  EXPECT_GE(opened.open().colour_ui.tiles.size(), 2u) << "the none tile and the swap look";
  EXPECT_TRUE(opened.open().colour_ui.failed_tiles.empty());
  EXPECT_TRUE(opened.open().colour_ui.wheel_picture);
  h.act([](Editor& e, ui::Context<Editor>& cx) {
    const auto panel = e.inspector_read();
    ASSERT_TRUE(panel);
    e.inspector_commit(inspector::Field::grade({inspector::colour::Grade::Puck{1}}), panel->targets,
                       inspector::FieldInput::point(200, 60), cx);
    choose_mixer_band(e, 2, cx);
    // The Light and Colour sections folded, so the wheels and the mixer show under the looks.
    e.state.open_project()->folded_sections = {format::SVGradeSection::light, format::SVGradeSection::colour};
  });
  testing::expect_window_goldens(h, (checkout::source() / "src/app/editor/goldens").string(), "colour_mode",
                                 {testing::kStatusBarMask});
}

}  // namespace
}  // namespace corvelin::app::editor::colour_view
