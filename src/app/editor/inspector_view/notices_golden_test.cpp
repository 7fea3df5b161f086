// The inspector column with the matte model card asking above the project's panel, and the captions card's
// style picker of eight previews, at scales 1 and 2 against the goldens under src/app/editor/goldens
// (rewrite them with CORVELIN_UPDATE_GOLDENS=1 after looking at the new pictures). The previews step with
// the test's own clock, which stands still between the frames drawn here, so the pictures don't move.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "app/drawing/testing/golden_canvas.h"
#include "app/editor/editor.h"
#include "app/editor/open_project.h"
#include "app/editor/testing/opened_editor.h"
#include "app/editor/testing/window_goldens.h"
#include "app/inspector/panel.h"
#include "core/testing/checkout.h"
#include "ui/window/window.h"

namespace corvelin::app::editor {
namespace {

using inspector::Choice;
using inspector::Field;
using inspector::Row;
using testing::OpenedEditor;

std::string goldens() { return (checkout::source() / "src/app/editor/goldens").string(); }

// The product's fonts and icons, as every golden draws with.
class NoticesGolden : public drawing::testing::GoldenCanvas {
 protected:
  void draw(OpenedEditor& opened, ui::Window& window) {
    for (int i = 0; i < 3; ++i) {
      (void)window.draw_now();
      opened.h().act([](Editor&, ui::Context<Editor>&) {});
    }
  }
};

TEST_F(NoticesGolden, TheMatteCardAsksAboveThePanel) {
  OpenedEditor opened;
  opened.h().with([](Editor& e) {
    e.show_first_run = false;
    e.background_work.matte_prompt.ask();
  });
  ui::WindowOptions options;
  options.size = testing::kGoldenWindow;
  ui::Window window(*opened.h().test_app().app, options, *opened.h().weak().upgrade());
  draw(opened, window);
  for (const char* mark : {"matte-model-download", "matte-model-not-now", "matte-model-privacy"}) {
    EXPECT_TRUE(opened.h().with([&](Editor& e) { return e.marks->contains(mark); })) << mark;
  }
  testing::expect_mark_goldens(opened.h(), window, "room-inspector", goldens(), "inspector_matte_card");
}

TEST_F(NoticesGolden, TheCaptionStylesAreTwoPreviewsARow) {
  OpenedEditor opened;
  opened.h().with([](Editor& e) { e.show_first_run = false; });
  ui::WindowOptions options;
  options.size = testing::kGoldenWindow;
  ui::Window window(*opened.h().test_app().app, options, *opened.h().weak().upgrade());
  draw(opened, window);
  opened.h().with([](Editor& e) {
    OpenProject& open = *e.state.open_project();
    ASSERT_TRUE(open.inspector.cache);
    inspector::Panel panel = *open.inspector.cache->second;
    std::vector<Choice> styles;
    for (const char* id :
         {"bold", "caption", "mono", "backdrop", "highlight", "mono-backdrop", "highlight-mono", "plain"})
      styles.push_back(Choice::create(id, id));
    styles.back().off = true;
    inspector::Slider size;
    size.value = 1.2;
    size.field = Field::CaptionSize;
    size.max = 2;
    size.step = 0.1;
    panel.cards.insert(
        panel.cards.begin(),
        inspector::Card{"Captions",
                        {Row{Row::Chips{styles, std::string("backdrop"), Field::CaptionPreset}}, Row{Row::Slider{size}},
                         Row{Row::Stepper{3, "Words", Field::CaptionWords, 1, 8}}},
                        {},
                        {},
                        {}});
    open.inspector.cache->second = std::make_shared<const inspector::Panel>(std::move(panel));
  });
  draw(opened, window);
  testing::expect_mark_goldens(opened.h(), window, "room-inspector", goldens(), "inspector_caption_styles");
}

}  // namespace
}  // namespace corvelin::app::editor
