// The inspector column with the graphics renderer's card asking to download it, and a graphic's render
// status under it, at 1340 × 860, scales 1 and 2, against the goldens under src/app/editor/goldens (rewrite
// them with CORVELIN_UPDATE_GOLDENS=1 after looking at the new pictures); and the card's buttons at work.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "app/drawing/testing/golden_canvas.h"
#include "app/editor/editor.h"
#include "app/editor/open_project.h"
#include "app/editor/testing/opened_editor.h"
#include "app/editor/testing/window_goldens.h"
#include "core/testing/checkout.h"
#include "media/io/testing/scratch_folder_test_support.h"
#include "ui/window/window.h"

namespace corvelin::app::editor {
namespace {

using testing::OpenedEditor;

class RendererCardGolden : public drawing::testing::GoldenCanvas {
 protected:
  static std::optional<ui::Bounds> mark(testing::HeadlessEditor& h, const std::string& name) {
    return h.with([&](Editor& e) -> std::optional<ui::Bounds> {
      const auto found = e.marks->find(name);
      if (found == e.marks->end()) return std::nullopt;
      return found->second;
    });
  }
};

TEST_F(RendererCardGolden, TheAskingCardOverTheProjectPanel) {
  OpenedEditor opened;
  testing::HeadlessEditor& h = opened.h();
  testing_support::ScratchFolder root{"renderer-card"};
  h.with([&](Editor& e) {
    e.show_first_run = false;
    auto store = std::make_shared<graphics_renderer::AddonStore>(graphics_renderer::AddonStore::standard());
    store->folder = root / "Renderer";
    e.graphics_renderer = graphics_renderer::GraphicsRenderer::with_store(store, false);
  });
  ui::WindowOptions options;
  options.title = "main";
  options.size = testing::kGoldenWindow;
  ui::Window window(*h.test_app().app, options, *h.weak().upgrade());
  const auto draw = [&](bool settle) {
    for (int i = 0; i < 3; ++i) {
      (void)window.draw_now();
      h.act([](Editor&, ui::Context<Editor>&) {});
      if (settle) h.advance(std::chrono::milliseconds(400));
    }
  };
  draw(true);
  testing::await_media(h, window);
  // The renderer's card and a graphic's status block first in the panel read for no selection; the panel is
  // read again only when its key changes, and nothing moves the clock after this.
  h.with([](Editor& e) {
    OpenProject& open = *e.state.open_project();
    ASSERT_TRUE(open.inspector.cache);
    inspector::Panel panel = *open.inspector.cache->second;
    panel.cards.insert(panel.cards.begin(),
                       inspector::Card{"", {inspector::Row{inspector::Row::Render{3}}}, {}, {}, {}});
    panel.cards.insert(panel.cards.begin(),
                       inspector::Card{"", {inspector::Row{inspector::Row::Render{2}}}, {}, {}, {}});
    open.inspector.cache->second = std::make_shared<const inspector::Panel>(std::move(panel));
  });
  draw(false);
  for (const float scale : {1.0f, 2.0f}) {
    ui::Bitmap picture = ui::testing::window_picture(window, scale);
    testing::mask(picture, testing::kStatusBarMask, scale);
    expect_golden(picture, "editor", "inspector_renderer_card_x" + std::to_string(static_cast<int>(scale)));
  }
  for (const char* name :
       {"renderer-card", "renderer-download", "renderer-not-now", "renderer-privacy", "tpl-render"}) {
    EXPECT_TRUE(mark(h, name)) << name;
  }

  // "Not now" puts it off: the card says where to download it later, with no buttons.
  const std::optional<ui::Bounds> not_now = mark(h, "renderer-not-now");
  ASSERT_TRUE(not_now);
  const ui::Point centre{not_now->origin.x + not_now->size.width / 2, not_now->origin.y + not_now->size.height / 2};
  const std::string log = testing::stderr_of([&] {
    (void)window.dispatch(ui::MouseMoveEvent{centre, std::nullopt, {}});
    (void)window.dispatch(ui::MouseDownEvent{centre, ui::MouseButton::left, 1, {}});
    (void)window.dispatch(ui::MouseUpEvent{centre, ui::MouseButton::left, 1, {}});
    h.act([](Editor&, ui::Context<Editor>&) {});
  });
  EXPECT_EQ(log, "corvelin-app: the graphics renderer: not now\n");
  EXPECT_TRUE(h.with([](Editor& e) { return e.graphics_renderer.put_off; }));
  h.with([](Editor& e) { e.marks->clear(); });
  draw(false);
  EXPECT_TRUE(mark(h, "renderer-card"));
  EXPECT_FALSE(mark(h, "renderer-download"));
}

}  // namespace
}  // namespace corvelin::app::editor
