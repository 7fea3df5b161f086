// The render queue's row actions and the graphics renderer's buttons on a headless editor: what reaches the
// queue, the renderer and the settings, and the line each one logs.

#include "app/editor/render_actions.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/editor/editor.h"
#include "app/editor/testing/opened_editor.h"
#include "app/shell/testing/qt_application.h"
#include "media/io/testing/scratch_folder_test_support.h"

namespace corvelin::app::editor {
namespace {

using testing::stderr_of;
using timeline::RenderAction;

// The queue as a stand-in: what was stopped and what asked to render again.
class KeptQueue final : public timeline::RenderQueueSeam {
 public:
  std::vector<std::vector<std::string>> stopped;
  std::vector<std::vector<std::string>> retried;
  std::vector<graphics_cache::GraphicEntryState> entry_states(const std::vector<graphics::SceneGraphic>& g) override {
    return std::vector<graphics_cache::GraphicEntryState>(g.size());
  }
  void stop(const std::vector<std::string>& keys) override { stopped.push_back(keys); }
  void retry(const std::vector<std::string>& keys) override { retried.push_back(keys); }
};

class RenderActions : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { corvelin::app::shell::testing::ensure_qt_application(); }
  void SetUp() override { h_.start(); }

  // Runs the step on the editor; what it logged.
  template <class F>
  std::string run(F f) {
    return stderr_of([&] { h_.act([&](Editor& e, ui::Context<Editor>& cx) { f(e, cx); }); });
  }

  testing::HeadlessEditor h_;
};

TEST_F(RenderActions, RowActionsHandTheRowsKeysToTheQueue) {
  auto queue = std::make_shared<KeptQueue>();
  h_.with([&](Editor& e) {
    e.timeline_panel_state.render_queue = queue;
    // Two rows made of the same graphic: the queue works by key, so stopping one stops both.
    e.timeline_panel_state.render_keys = {{"clip_a", {"k1", "k2"}}, {"clip_b", {"k1", "k2"}}};
  });
  struct Case {
    RenderAction action;
    const char* key;
    const char* line;  // empty: nothing logged
    std::size_t stops, retries;
  };
  const Case cases[] = {
      {RenderAction::Stop, "clip_a", "corvelin-app: render stop clip_a\n", 1, 0},
      {RenderAction::Retry, "clip_b", "corvelin-app: render retry clip_b\n", 1, 1},
      {RenderAction::Render, "clip_b", "corvelin-app: render render clip_b\n", 1, 2},
      {RenderAction::Stop, "clip_gone", "", 1, 2},
      {RenderAction::Retry, "", "", 1, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run([&](Editor& e, ui::Context<Editor>& cx) { render_act(e, c.key, c.action, cx); }), c.line);
    EXPECT_EQ(queue->stopped.size(), c.stops) << c.line;
    EXPECT_EQ(queue->retried.size(), c.retries) << c.line;
  }
  EXPECT_EQ(queue->stopped[0], (std::vector<std::string>{"k1", "k2"}));
  EXPECT_EQ(queue->retried[0], queue->retried[1]) << "Retry and Render ask the same of the queue";
}

TEST_F(RenderActions, DownloadOnlyWhereTheRendererIsOfferedAndMissing) {
  // Not offered on this computer: the row action and the card's buttons only redraw.
  h_.with([](Editor& e) { e.graphics_renderer = graphics_renderer::GraphicsRenderer::with_store(nullptr, false); });
  for (const auto& press : {+[](Editor& e, ui::Context<Editor>& cx) { render_act(e, "c", RenderAction::Download, cx); },
                            +[](Editor& e, ui::Context<Editor>& cx) { renderer_download(e, cx); }}) {
    EXPECT_EQ(run(press), "");
    EXPECT_FALSE(h_.with([](Editor& e) { return e.graphics_renderer.downloading(); }));
  }
  // The pinned add-on is offered here: missing, the row's Download starts it (a check run refuses its addresses).
  h_.with([](Editor& e) {
    e.graphics_renderer = graphics_renderer::GraphicsRenderer::with_store(graphics_renderer::standard_store(), false);
    e.graphics_renderer.state.value = graphics_renderer::AddonState::NotInstalled{};
  });
  EXPECT_EQ(run([](Editor& e, ui::Context<Editor>& cx) { render_act(e, "c", RenderAction::Download, cx); }),
            "corvelin-app: downloading the graphics renderer\n");
  EXPECT_TRUE(h_.with([](Editor& e) { return e.graphics_renderer.downloading(); }));
  // Offered and installed: nothing either.
  testing_support::ScratchFolder root{"render-actions"};
  h_.with([&](Editor& e) {
    auto store = std::make_shared<graphics_renderer::AddonStore>(graphics_renderer::AddonStore::standard());
    store->folder = root / "Renderer";
    e.graphics_renderer = graphics_renderer::GraphicsRenderer::with_store(store, false);
    e.graphics_renderer.state.value = graphics_renderer::AddonState::Present{};
  });
  EXPECT_EQ(run([](Editor& e, ui::Context<Editor>& cx) { renderer_download(e, cx); }), "");
  EXPECT_FALSE(h_.with([](Editor& e) { return e.graphics_renderer.downloading(); }));
}

TEST_F(RenderActions, NotNowForgetsAFailedDownloadAndKeepsTheChoice) {
  h_.with([](Editor& e) { e.graphics_renderer.prompt.value = graphics_renderer::RendererPrompt::Failed{"HTTP 404"}; });
  EXPECT_EQ(run([](Editor& e, ui::Context<Editor>& cx) { renderer_not_now(e, cx); }),
            "corvelin-app: the graphics renderer: not now\n");
  EXPECT_TRUE(h_.with([](Editor& e) {
    return e.graphics_renderer.put_off && e.settings.graphicsRendererNotNow.value_or(false) &&
           std::holds_alternative<graphics_renderer::RendererPrompt::Idle>(e.graphics_renderer.prompt.value);
  }));
  EXPECT_NE(app::testing::file_bytes(h_.settings_file()).find("\"graphicsRendererNotNow\""), std::string::npos);
}

TEST_F(RenderActions, CancelStopsTheRunningDownloadTwiceOverWithoutHarm) {
  auto watch = std::make_shared<graphics_renderer::InstallWatch>(100);
  EXPECT_EQ(run([](Editor& e, ui::Context<Editor>& cx) { renderer_cancel_download(e, cx); }), "") << "nothing runs";
  h_.with([&](Editor& e) {
    e.graphics_renderer.prompt.value = graphics_renderer::RendererPrompt::Downloading{nullptr, watch};
  });
  for (int i = 0; i < 2; ++i) (void)run([](Editor& e, ui::Context<Editor>& cx) { renderer_cancel_download(e, cx); });
  EXPECT_TRUE(watch->is_cancelled());
}

TEST(RenderRemoval, AFailedRemovalIsToldAndThePictureIsStillRebuilt) {
  corvelin::app::shell::testing::ensure_qt_application();
  testing::OpenedEditor opened;
  testing::HeadlessEditor& h = opened.h();
  h.with([](Editor& e) {
    auto store = std::make_shared<graphics_renderer::AddonStore>(graphics_renderer::AddonStore::standard());
    // A folder the system never lets anybody move away.
    store->folder = "/proc/self";
    e.graphics_renderer = graphics_renderer::GraphicsRenderer::with_store(store, false);
    e.graphics_renderer.confirming_removal = true;
    // A build under way: asking for another marks it to follow, which tells the rebuild was asked for.
    e.state.open_project()->building = true;
    e.state.open_project()->build_again = false;
  });
  const std::string log = stderr_of([&] { h.act([](Editor& e, ui::Context<Editor>& cx) { renderer_remove(e, cx); }); });
  EXPECT_TRUE(log.starts_with("corvelin-app: the graphics renderer wasn't removed: couldn't remove")) << log;
  EXPECT_TRUE(h.with([](Editor& e) { return e.state.open_project()->build_again; }))
      << "the rebuild is still asked for";
  EXPECT_FALSE(h.with([](Editor& e) { return e.graphics_renderer.confirming_removal; }));
  // The removal's question and its cancel.
  h.act([](Editor& e, ui::Context<Editor>& cx) { renderer_ask_removal(e, cx); });
  EXPECT_TRUE(h.with([](Editor& e) { return e.graphics_renderer.confirming_removal; }));
  h.act([](Editor& e, ui::Context<Editor>& cx) { renderer_cancel_removal(e, cx); });
  EXPECT_FALSE(h.with([](Editor& e) { return e.graphics_renderer.confirming_removal; }));
}

}  // namespace
}  // namespace corvelin::app::editor
