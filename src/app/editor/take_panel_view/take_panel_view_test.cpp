// The floating take panel's window at 368 × 52, scales 1 and 2, compared with the goldens under
// src/app/editor/take_panel_view/goldens (rewrite them with CORVELIN_UPDATE_GOLDENS=1 after looking at the new
// pictures): idle, counting down, and a paused take; and the buttons' marks in the panel's own registry.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/drawing/testing/golden_canvas.h"
#include "app/editor/editor.h"
#include "app/editor/take_panel_view/take_panel_view.h"
#include "app/editor/testing/headless_editor.h"
#include "ui/testing/window_picture.h"
#include "ui/window/window.h"

namespace corvelin::app::editor {
namespace {

struct Scene {
  std::string name;
  take_panel::PanelState state;
};

class TakePanelGolden : public drawing::testing::GoldenCanvas, public ::testing::WithParamInterface<Scene> {};

TEST_P(TakePanelGolden, Draws) {
  testing::HeadlessEditor h;
  h.start();
  auto marks = std::make_shared<drive::NamedMarks>();
  const take_panel::View view = take_panel::View::of(GetParam().state);
  ui::Entity<TakePanel> panel = h.test_app().app->new_entity<TakePanel>(
      [&](ui::Context<TakePanel>&) { return TakePanel(view, h.weak(), marks); });
  ui::WindowOptions options;
  options.title = "Take controls";
  options.size = {static_cast<float>(take_panel::kPanelWidth), static_cast<float>(take_panel::kPanelHeight)};
  ui::Window window(*h.test_app().app, options, panel);
  (void)window.draw_now();
  for (const float scale : {1.0f, 2.0f}) {
    expect_golden(ui::testing::window_picture(window, scale), "editor/take_panel_view",
                  "take_panel_" + GetParam().name + "_x" + std::to_string(static_cast<int>(scale)));
  }
  // Every button is found by name in the panel's window, none in the main window's registry.
  for (const char* id : {"panel-record", "panel-close"}) EXPECT_TRUE(marks->contains(id)) << id;
  EXPECT_FALSE(h.with([](Editor& e) { return e.marks->contains("panel-record"); }));
}

INSTANTIATE_TEST_SUITE_P(States, TakePanelGolden,
                         ::testing::Values(Scene{"idle", take_panel::Idle{}},
                                           Scene{"counting", take_panel::Counting{2}},
                                           Scene{"paused", take_panel::Recording{true, 75.4}}),
                         [](const ::testing::TestParamInfo<Scene>& info) { return info.param.name; });

}  // namespace
}  // namespace corvelin::app::editor
