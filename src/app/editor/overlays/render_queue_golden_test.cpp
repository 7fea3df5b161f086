// The render queue over three section cards whose graphics render, wait and failed (a stand-in queue tells
// them so), at 1340 × 860, its popover cut out at scales 1 and 2 and compared with the goldens under
// src/app/editor/goldens (rewrite them with CORVELIN_UPDATE_GOLDENS=1 after looking at the new pictures);
// and what its rows' buttons do.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app/drawing/testing/golden_canvas.h"
#include "app/editor/editor.h"
#include "app/editor/open_project.h"
#include "app/editor/overlays/render_queue_view.h"
#include "app/editor/testing/opened_editor.h"
#include "app/editor/testing/window_goldens.h"
#include "core/testing/checkout.h"
#include "ui/window/window.h"

namespace corvelin::app::editor {
namespace {

using testing::OpenedEditor;
using State = graphics_cache::GraphicEntryState;

// Each card by its section's name, whatever order the clips' ids give: "Intro" renders, "Middle" failed,
// "End" waits.
class ThreeStates final : public timeline::RenderQueueSeam {
 public:
  // One entry for each `retry` call, holding the keys it was given, so the test can count the
  // calls as well as see that one came.
  std::vector<std::vector<std::string>> retried;
  // Answers with one state per graphic, in the order of `g`. The choice rests on the section's
  // name being part of the graphic's `key_text`; a graphic that names neither "Middle" nor "End"
  // counts as rendering.
  std::vector<State> entry_states(const std::vector<graphics::SceneGraphic>& g) override {
    std::vector<State> states;
    for (const graphics::SceneGraphic& graphic : g) {
      if (graphic.key_text.find("Middle") != std::string::npos) {
        states.push_back(State{State::Failed{"exit 1"}});
      } else if (graphic.key_text.find("End") != std::string::npos) {
        states.push_back(State{State::Queued{}});
      } else {
        // 12 of 30 is the 0.40 that the test looks for in the dump.
        states.push_back(State{State::Rendering{12, 30, std::chrono::seconds(2)}});
      }
    }
    return states;
  }
  void stop(const std::vector<std::string>&) override {}
  void retry(const std::vector<std::string>& keys) override { retried.push_back(keys); }
};

class RenderQueueGolden : public drawing::testing::GoldenCanvas {};

TEST_F(RenderQueueGolden, ThreeRowsRenderingQueuedAndFailed) {
  OpenedEditor opened;
  testing::HeadlessEditor& h = opened.h();
  auto queue = std::make_shared<ThreeStates>();
  h.act([&](Editor& e, ui::Context<Editor>& cx) {
    e.show_first_run = false;
    e.timeline_panel_state.render_queue = queue;
    e.apply_edit(testing::batch_of(R"({"label":"Cards","commands":[)"
                                   R"({"addMarker":{"marker":{"time":0.1,"name":"Intro","kind":"section"}}},)"
                                   R"({"addMarker":{"marker":{"time":0.7,"name":"Middle","kind":"section"}}},)"
                                   R"({"addMarker":{"marker":{"time":1.3,"name":"End","kind":"section"}}},)"
                                   R"({"addSectionCards":{}}]})"),
                 cx);
  });
  ui::WindowOptions options;
  options.title = "main";
  options.size = testing::kGoldenWindow;
  ui::Window window(*h.test_app().app, options, *h.weak().upgrade());
  std::string rows;
  // At most 200 rounds of 50 ms, 10 s of advanced time, until the dump tells of both a failed and
  // a queued graphic. Running out of rounds does not fail here; the expectations on the dump below
  // do, and print what they saw.
  for (int i = 0; i < 200; ++i) {
    (void)window.draw_now();
    h.act([](Editor&, ui::Context<Editor>&) {});
    h.advance(std::chrono::milliseconds(50));
    rows = h.with([](Editor& e) { return e.dump(); });
    if (rows.find(" failed ") != std::string::npos && rows.find(" queued ") != std::string::npos) break;
  }
  h.act([](Editor& e, ui::Context<Editor>& cx) { toggle_render_queue(e, cx); });
  // The popover takes its place from the editor's marks, and the Retry button is looked up in them
  // further down, so a few frames are drawn before either is relied on.
  for (int i = 0; i < 3; ++i) {
    (void)window.draw_now();
    h.act([](Editor&, ui::Context<Editor>&) {});
  }
  const std::string dump = h.with([](Editor& e) { return e.dump(); });
  const std::size_t at = dump.find("renders ");
  ASSERT_NE(at, std::string::npos) << dump;
  // Only the part from "renders " up to " | renderers" is searched, so a word elsewhere in the
  // dump can't satisfy the checks. Should the end be absent, the count is huge and `substr` takes
  // the rest.
  const std::string line = dump.substr(at, dump.find(" | renderers", at) - at);
  EXPECT_NE(line.find(" rendering 0.40"), std::string::npos) << line;
  EXPECT_NE(line.find(" queued "), std::string::npos) << line;
  EXPECT_NE(line.find(" failed"), std::string::npos) << line;
  EXPECT_NE(line.find("| queue open | card none"), std::string::npos) << line;
  testing::expect_mark_goldens(h, window, "render-queue", (checkout::source() / "src/app/editor/goldens").string(),
                               "render_queue_three_rows");

  // The failed row's Retry renders its graphics again.
  const std::string failed = h.with([](Editor& e) {
    // The key of the first failed row, or an empty string when there is none, which the assertion
    // after it catches.
    for (const render_view::RenderRow& row : e.render_queue.rows) {
      if (row.state == render_view::RowState::failed) return row.key;
    }
    return std::string();
  });
  ASSERT_FALSE(failed.empty());
  const std::optional<ui::Bounds> retry = h.with([&](Editor& e) -> std::optional<ui::Bounds> {
    // The same id that `queue_row` gives the button: the action, then the row's key.
    const auto found = e.marks->find("queue-retry-" + failed);
    if (found == e.marks->end()) return std::nullopt;
    return found->second;
  });
  ASSERT_TRUE(retry);
  const ui::Point centre{retry->origin.x + retry->size.width / 2, retry->origin.y + retry->size.height / 2};
  const std::string log = testing::stderr_of([&] {
    (void)window.dispatch(ui::MouseMoveEvent{centre, std::nullopt, {}});
    (void)window.dispatch(ui::MouseDownEvent{centre, ui::MouseButton::left, 1, {}});
    (void)window.dispatch(ui::MouseUpEvent{centre, ui::MouseButton::left, 1, {}});
    h.act([](Editor&, ui::Context<Editor>&) {});
  });
  EXPECT_NE(log.find("corvelin-app: render retry " + failed), std::string::npos) << log;
  EXPECT_EQ(queue->retried.size(), 1u);
}

}  // namespace
}  // namespace corvelin::app::editor
