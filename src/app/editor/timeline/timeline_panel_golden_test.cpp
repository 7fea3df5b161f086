// The timeline panel as the Editing room draws it, cut out of the main window at 1340 x 340 and both scales:
// a recording of twelve 2 s clips fitted, zoomed to 60 px/s with a clip selected and another under the
// pointer, and with the review bar open on a title an agent added.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "app/drawing/testing/golden_canvas.h"
#include "app/editor/editor.h"
#include "app/editor/open_project.h"
#include "app/editor/poll.h"
#include "app/editor/testing/lane_media_ready.h"
#include "app/editor/testing/opened_editor.h"
#include "app/host/testing/agent_client.h"
#include "app/host/testing/host_package.h"
#include "core/testing/checkout.h"
#include "ui/paint/bitmap.h"
#include "ui/testing/golden.h"
#include "ui/testing/window_picture.h"
#include "ui/window/window.h"

namespace corvelin::app::editor {
namespace {

using testing::HeadlessEditor;

// The rail takes 56 px, so this window leaves the panel 1340 wide; it starts 340 high.
constexpr ui::Size<float> kWindow{1396, 860};

std::string goldens_folder() { return (checkout::source() / "src/app/editor/timeline/goldens").string(); }

class TimelinePanelGolden : public drawing::testing::GoldenCanvas {
 protected:
  void SetUp() override {
    GoldenCanvas::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    package_.record({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    h_.start();
    h_.with([](Editor& e) { e.show_first_run = false; });
    const std::string log = testing::open_in(h_, package_.path());
    ASSERT_TRUE(h_.with([](Editor& e) { return e.state.is_open(); })) << log;
    ui::WindowOptions options;
    options.title = "main";
    options.size = kWindow;
    window_.emplace(*h_.test_app().app, options, *h_.weak().upgrade());
    settle();
  }

  void settle() {
    for (int i = 0; i < 3; ++i) {
      (void)window_->draw_now();
      h_.act([](Editor&, ui::Context<Editor>&) {});
      h_.advance(std::chrono::milliseconds(400));
    }
  }

  // The camera's strips come from the engine's analysis and the image cache's decoding, both on threads of
  // their own that the stepped clock does not hurry: frames are drawn until every strip the panel shows is
  // decoded, for at most a minute of real time.
  void settle_strips() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    bool ready = false;
    while (!ready && std::chrono::steady_clock::now() < deadline) {
      settle();
      ready = h_.with([](Editor& e) { return testing::lane_media_ready(e); });
      if (!ready) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    settle();
  }

  void expect_goldens(const std::string& name) {
    const std::optional<ui::Bounds> panel = h_.with([](Editor& e) -> std::optional<ui::Bounds> {
      const auto found = e.marks->find("timeline-panel");
      if (found == e.marks->end()) return std::nullopt;
      return found->second;
    });
    ASSERT_TRUE(panel);
    ASSERT_EQ(panel->size.width, 1340);
    ASSERT_EQ(panel->size.height, 340);
    for (const float scale : {1.0f, 2.0f}) {
      const ui::Bitmap picture = ui::testing::cut(ui::testing::window_picture(*window_, scale), *panel, scale);
      const std::string file = name + "_x" + std::to_string(static_cast<int>(scale));
      const ui::testing::GoldenCheck check = ui::testing::check_golden(picture, goldens_folder(), file);
      EXPECT_TRUE(check.matched) << file << ": " << check.message;
    }
  }

  app::testing::HostPackage package_{"Talk.scrivala"};
  HeadlessEditor h_;
  std::optional<ui::Window> window_;
};

TEST_F(TimelinePanelGolden, TwelveClipsFitted) { expect_goldens("timeline_panel_fitted"); }

TEST_F(TimelinePanelGolden, ZoomedWithASelectionAndAHoveredClip) {
  h_.with([](Editor& e) {
    timeline::Timeline& t = e.state.open_project()->timeline;
    t.viewport.zoom = 60;
    t.viewport.from = 3;
  });
  settle();
  const ui::Bounds surface = h_.with([](Editor& e) { return *e.timeline_panel_state.surface; });
  const auto at = [&](double seconds) {
    return h_.with([&](Editor& e) {
      timeline::Timeline& t = e.state.open_project()->timeline;
      // The camera's row, scrolled into view.
      for (std::size_t i = 0; i < t.lanes->lanes.size(); ++i) {
        if (t.lanes->lanes[i].name != "Camera") continue;
        if (const timeline::Row* row = t.rows.row_of_lane(i)) t.viewport.scroll = std::min(row->y, t.max_scroll());
      }
      const std::optional<timeline::Point> p = t.point_on("Camera", seconds);
      return ui::Point{surface.origin.x + static_cast<float>(p ? p->x : 0),
                       surface.origin.y + static_cast<float>(p ? p->y : 0)};
    });
  };
  settle();
  const ui::Point pressed = at(5);
  (void)window_->dispatch(ui::MouseMoveEvent{pressed, std::nullopt, {}});
  (void)window_->dispatch(ui::MouseDownEvent{pressed, ui::MouseButton::left, 1, {}});
  (void)window_->dispatch(ui::MouseUpEvent{pressed, ui::MouseButton::left, 1, {}});
  settle();
  (void)window_->dispatch(ui::MouseMoveEvent{at(9), std::nullopt, {}});
  settle_strips();
  ASSERT_EQ(h_.with([](Editor& e) { return e.state.open_project()->timeline.selection.size(); }), 1u);
  expect_goldens("timeline_panel_zoomed");
}

TEST_F(TimelinePanelGolden, TheReviewBarOnAnAgentsTitle) {
  const std::string title =
      R"({"label":"Add title","commands":[{"addTrack":{"kind":"video","name":"Titles","id":"trk_titles"}},)"
      R"({"insertClip":{"trackID":"trk_titles","clip":{"id":"clip_title","content":{"text":{"text":"Hello"}},)"
      R"("start":4,"duration":3}}}]})";
  ASSERT_TRUE(app::testing::agent_client(package_.twin()).post("apply", title, 10));
  h_.advance(kPollPeriod);
  h_.act([](Editor& e, ui::Context<Editor>& cx) { e.review_open(cx); });
  ASSERT_TRUE(h_.with([](Editor& e) { return e.review_dump(); }).starts_with("reviewbar open 1 of 1 "));
  settle_strips();
  expect_goldens("timeline_panel_review");
}

}  // namespace
}  // namespace corvelin::app::editor
