// The Sound mode's loudness meter at the top of the mix panel, 1340 × 860 at scales 1 and 2, against the
// goldens under src/app/editor/goldens: with nothing on the timeline that plays, the empty bar with the
// target's tick, the scale with the target's figure, the reading and its sentence.

#include <gtest/gtest.h>

#include "app/drawing/testing/golden_canvas.h"
#include "app/editor/editor.h"
#include "app/editor/mode.h"
#include "app/editor/open_project.h"
#include "app/editor/testing/opened_editor.h"
#include "app/editor/testing/window_goldens.h"
#include "core/testing/checkout.h"

namespace corvelin::app::editor::inspector_view {
namespace {

using testing::OpenedEditor;

class MeterGolden : public drawing::testing::GoldenCanvas {};

TEST_F(MeterGolden, TheMixPanelsMeterWithNothingToMeasure) {
  OpenedEditor opened;
  auto& h = opened.h();
  h.act([](Editor& e, ui::Context<Editor>& cx) {
    e.show_first_run = false;
    e.set_mode(Mode::sound, cx);
  });
  for (int i = 0; i < 3; ++i) h.act([](Editor& e, ui::Context<Editor>& cx) { e.sound_tick(cx); });
  testing::expect_window_goldens(h, (checkout::source() / "src/app/editor/goldens").string(), "sound_meter",
                                 {testing::kStatusBarMask});
  const std::string dump = h.with([](Editor& e) { return e.dump(); });
  EXPECT_NE(dump.find("loudness="), std::string::npos) << dump;
}

}  // namespace
}  // namespace corvelin::app::editor::inspector_view
