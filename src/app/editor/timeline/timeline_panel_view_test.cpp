// The timeline panel in a test window over an opened project, driven by real pointer events: the toolbar's
// buttons, a header's lock, the ruler's scrub, the blade and a clip's drag, each arriving at the timeline
// model and leaving as one edit; the sizing of the view to the painted surface; the clip bar's chat actions;
// and a graphic clip's render card and chip buttons.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/agent_model/session.h"
#include "app/editor/editor.h"
#include "app/editor/open_project.h"
#include "app/editor/overlays/render_queue_view.h"
#include "app/editor/testing/opened_editor.h"
#include "app/editor/timeline/timeline_toolbar.h"
#include "app/host/testing/host_package.h"
#include "app/player/player.h"
#include "app/shell/testing/qt_application.h"
#include "core/coordinator/project_coordinator.h"
#include "ui/window/window.h"

namespace corvelin::app::editor {
namespace {

using testing::HeadlessEditor;

class TimelinePanelView : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { corvelin::app::shell::testing::ensure_qt_application(); }

  void SetUp() override {
    // Eight 2 s segments: long enough that the fit zoom is well under 240 px/s.
    package_.record({1, 2, 3, 4, 5, 6, 7, 8});
    h_.start();
    h_.with([](Editor& e) { e.show_first_run = false; });  // the first-run sheet would cover the window
    const std::string log = testing::open_in(h_, package_.path());
    ASSERT_TRUE(h_.with([](Editor& e) { return e.state.is_open(); })) << log;
    ui::WindowOptions options;
    options.title = "main";
    options.size = {1340, 860};
    window_ = std::make_unique<ui::Window>(*h().test_app().app, options, *h().weak().upgrade());
    draw();
    draw();  // the marks and the surface of the first layout reach the second build
  }

  HeadlessEditor& h() { return h_; }
  OpenProject& open() {
    return *h_.with([](Editor& e) { return e.state.open_project(); });
  }
  timeline::Timeline& tl() { return open().timeline; }

  void draw() {
    h().act([](Editor&, ui::Context<Editor>&) {});
    (void)window_->draw_now();
  }

  ui::Bounds surface() {
    return h().with([](Editor& e) { return *e.timeline_panel_state.surface; });
  }

  std::optional<ui::Point> centre_of(const std::string& name) {
    return h().with([&](Editor& e) -> std::optional<ui::Point> {
      const auto found = e.marks->find(name);
      if (found == e.marks->end()) return std::nullopt;
      const ui::Bounds& b = found->second;
      return ui::Point{b.origin.x + b.size.width / 2, b.origin.y + b.size.height / 2};
    });
  }

  void press(ui::Point at, ui::Modifiers modifiers = {}) {
    (void)window_->dispatch(ui::MouseMoveEvent{at, std::nullopt, modifiers});
    (void)window_->dispatch(ui::MouseDownEvent{at, ui::MouseButton::left, 1, modifiers});
  }
  void release(ui::Point at) {
    (void)window_->dispatch(ui::MouseUpEvent{at, ui::MouseButton::left, 1, {}});
    draw();
  }
  void click(ui::Point at) {
    press(at);
    release(at);
  }
  void click(const std::string& name) {
    const std::optional<ui::Point> at = centre_of(name);
    ASSERT_TRUE(at) << name;
    click(*at);
  }

  // The window point of the first lane with a block, t seconds in, once the rows are scrolled to show it.
  std::optional<ui::Point> on_first_clip(double t) {
    for (std::size_t i = 0; i < tl().lanes->lanes.size(); ++i) {
      const timeline::Lane& lane = tl().lanes->lanes[i];
      if (lane.blocks.empty() || lane.id.empty()) continue;
      if (const timeline::Row* row = tl().rows.row_of_lane(i)) {
        const ui::Bounds s = surface();
        (void)window_->dispatch(ui::ScrollWheelEvent{
            {s.origin.x + 20, s.origin.y + 60}, {{0, static_cast<float>(tl().viewport.scroll - row->y)}, false}, {}});
        draw();
      }
      const std::optional<timeline::Point> p = tl().point_on(lane.name, lane.blocks.front().start_seconds() + t);
      if (!p) return std::nullopt;
      const ui::Bounds s = surface();
      return ui::Point{s.origin.x + static_cast<float>(p->x), s.origin.y + static_cast<float>(p->y)};
    }
    return std::nullopt;
  }

  app::testing::HostPackage package_{"Talk.scrivala"};
  HeadlessEditor h_;
  std::unique_ptr<ui::Window> window_;
};

TEST_F(TimelinePanelView, TheViewTakesThePaintedSurfacesSize) {
  const ui::Bounds s = surface();
  EXPECT_GT(s.size.width, 0);
  EXPECT_EQ(tl().viewport.width, s.size.width);
  EXPECT_EQ(tl().viewport.height, s.size.height);
  // Right of the 200 px headers and under the 40 px toolbar.
  const std::optional<ui::Bounds> panel = h().with([](Editor& e) -> std::optional<ui::Bounds> {
    const auto found = e.marks->find("timeline-panel");
    if (found == e.marks->end()) return std::nullopt;
    return found->second;
  });
  ASSERT_TRUE(panel);
  EXPECT_EQ(s.origin.x, panel->origin.x + 200);
  EXPECT_EQ(s.origin.y, panel->origin.y + 40);
  for (const char* id : {"tool-select", "tool-blade", "tl-ripple", "tl-snap", "tl-split", "transcript-toggle",
                         "tl-create", "tl-zoom-out", "tl-zoom-in", "tl-fit"}) {
    EXPECT_TRUE(centre_of(id)) << id;
  }
}

TEST_F(TimelinePanelView, ZoomButtonsStepFromTheFitAndFitReturns) {
  const double fit = tl().viewport.fit();
  ASSERT_LT(fit * 2.25, 240);
  click("tl-zoom-in");
  click("tl-zoom-in");
  ASSERT_TRUE(tl().viewport.zoom);
  EXPECT_NEAR(*tl().viewport.zoom, fit * 2.25, 1e-6);
  click("tl-zoom-out");
  EXPECT_NEAR(*tl().viewport.zoom, fit * 1.5, 1e-6);
  click("tl-fit");
  EXPECT_FALSE(tl().viewport.zoom);
  click("tl-zoom-out");  // from the fit: still fitted
  EXPECT_FALSE(tl().viewport.zoom);
}

TEST_F(TimelinePanelView, TheSliderJumpsToThePressAndFollowsTheDrag) {
  const ui::Bounds slider = h().with([](Editor& e) { return *e.timeline_panel_state.slider; });
  ASSERT_GT(slider.size.width, 0);
  const ui::Point at{slider.origin.x + slider.size.width * 0.75f, slider.origin.y + 7};
  press(at);
  const double fit = tl().viewport.fit();
  ASSERT_TRUE(tl().viewport.zoom);
  EXPECT_NEAR(*tl().viewport.zoom, fit * std::pow(240 / fit, 0.75), 1e-3);
  // The drag goes on past the slider's end, and the release ends it.
  (void)window_->dispatch(ui::MouseMoveEvent{{slider.right() + 50, at.y}, ui::MouseButton::left, {}});
  EXPECT_NEAR(*tl().viewport.zoom, 240, 1e-9);
  release({slider.right() + 50, at.y});
  EXPECT_FALSE(h().with([](Editor& e) { return e.timeline_panel_state.slider_drag; }));
}

TEST_F(TimelinePanelView, TheRulerScrubsTheTransport) {
  ASSERT_TRUE(open().player) << open().build_error.value_or("");
  const ui::Bounds s = surface();
  const double pps = tl().viewport.pps();
  click(ui::Point{s.origin.x + static_cast<float>(pps * 1.5), s.origin.y + 10});
  EXPECT_NEAR(player::Player::current_time(open().player->transport()).seconds(), 1.5, 0.05);
  EXPECT_NEAR(tl().playhead, 1.5, 0.05);
  EXPECT_FALSE(tl().gesture);
}

TEST_F(TimelinePanelView, TheBladeSplitsAtThePressAsOneStep) {
  click("tool-blade");
  ASSERT_EQ(tl().tool, timeline::Tool::Blade);
  const std::optional<ui::Point> at = on_first_clip(0.5);
  ASSERT_TRUE(at);
  const std::int64_t before = tl().revision;
  click(*at);
  EXPECT_EQ(tl().revision, before + 1);
  EXPECT_TRUE(open().undo_name && open().undo_name->starts_with("Split")) << open().undo_name.value_or("-");
}

TEST_F(TimelinePanelView, AClipDraggedThroughTheWindowMovesInOneEdit) {
  const std::optional<ui::Point> at = on_first_clip(0.5);
  ASSERT_TRUE(at);
  const std::int64_t before = tl().revision;
  press(*at);
  ASSERT_TRUE(tl().gesture);
  for (float dx = 5; dx <= 40; dx += 5) {
    (void)window_->dispatch(ui::MouseMoveEvent{{at->x + dx, at->y}, ui::MouseButton::left, {}});
  }
  EXPECT_EQ(tl().revision, before);  // nothing lands while dragging
  release({at->x + 40, at->y});
  EXPECT_FALSE(tl().gesture);
  EXPECT_LE(tl().revision, before + 1);
}

TEST_F(TimelinePanelView, AMissedReleaseIsEndedByTheNextMove) {
  const std::optional<ui::Point> at = on_first_clip(0.5);
  ASSERT_TRUE(at);
  press(*at);
  ASSERT_TRUE(tl().gesture);
  (void)window_->dispatch(ui::MouseMoveEvent{{at->x + 1, at->y}, std::nullopt, {}});
  EXPECT_FALSE(tl().gesture);
}

TEST_F(TimelinePanelView, ALockHeaderButtonSendsLockTrack) {
  // An unlocked lane's controls are drawn only while the pointer is over its row, so it comes first.
  const std::optional<ui::Point> at = centre_of("lock-0");
  ASSERT_TRUE(at);
  click(*at);
  EXPECT_EQ(open().undo_name, std::nullopt);  // not drawn yet: nothing to press
  (void)window_->dispatch(ui::MouseMoveEvent{*at, std::nullopt, {}});
  draw();
  click("lock-0");
  EXPECT_EQ(open().undo_name, "Lock Track");
  ASSERT_FALSE(tl().lanes->lanes.empty());
  EXPECT_TRUE(tl().lanes->lanes[0].locked);
  click("lock-0");
  EXPECT_EQ(open().undo_name, "Unlock Track");
}

TEST_F(TimelinePanelView, TheTranscriptSwitchHidesTheLaneOnFreshSettings) {
  EXPECT_EQ(tl().viewport.rows_top, kBandWithWords);  // absent counts as shown
  click("transcript-toggle");
  EXPECT_EQ(tl().viewport.rows_top, kBandPlain);
  EXPECT_EQ(h().with([](Editor& e) { return e.settings.transcriptLane; }), false);
  const std::string saved = app::testing::file_bytes(h().settings_file());
  const std::size_t key = saved.find("\"transcriptLane\"");
  ASSERT_NE(key, std::string::npos) << saved;
  EXPECT_EQ(saved.find_first_not_of(": ", key + 16), saved.find("false", key)) << saved;
  click("transcript-toggle");
  EXPECT_EQ(tl().viewport.rows_top, kBandWithWords);
}

TEST_F(TimelinePanelView, TheClipBarBringsTheClipIntoTheChatAndOpensThePanel) {
  const std::optional<ui::Point> at = on_first_clip(0.5);
  ASSERT_TRUE(at);
  click(*at);
  ASSERT_TRUE(tl().primary);
  const std::string clip = *tl().primary;
  draw();
  ASSERT_TRUE(centre_of("clip-comment"));
  ASSERT_FALSE(h().with([](Editor& e) { return e.agent.open; }));
  const double playhead = tl().playhead;
  click("clip-comment");
  const agent::AgentUi agent = h().with([](Editor& e) { return e.agent; });
  EXPECT_TRUE(agent.open);
  EXPECT_EQ(agent.pills, std::vector<agent::refs::Link>{agent::refs::Link{agent::refs::Link::Clip{clip}}});
  ASSERT_TRUE(agent.comment);
  EXPECT_NEAR(*agent.comment, playhead, 0.05);  // the press on the clip put the playhead inside it
  EXPECT_TRUE(agent.focus_composer);
  EXPECT_EQ(h().with([](Editor& e) { return e.timeline_panel_state.bar_closed_for; }), clip);
  // The next press on the clip brings the bar back; asking again attaches nothing twice and keeps the panel.
  click(*at);
  draw();
  click("clip-ask-about");
  const agent::AgentUi asked = h().with([](Editor& e) { return e.agent; });
  EXPECT_TRUE(asked.open);
  EXPECT_EQ(asked.pills, std::vector<agent::refs::Link>{agent::refs::Link{agent::refs::Link::Clip{clip}}});
  // The question waits in the session for the composer, which takes it at its next update.
  EXPECT_EQ(h().with([](Editor& e) {
    OpenProject* open = e.state.open_project();
    return open && open->agent ? open->agent->take_composer_text() : std::nullopt;
  }),
            std::optional<std::string>("What would you change here?"));
}

// The render queue answering from a list, remembering what was stopped and rendered again.
class KeptQueue final : public timeline::RenderQueueSeam {
 public:
  std::vector<std::string> stopped, retried;
  std::vector<graphics_cache::GraphicEntryState> entry_states(const std::vector<graphics::SceneGraphic>& g) override {
    return std::vector<graphics_cache::GraphicEntryState>(g.size());
  }
  void stop(const std::vector<std::string>& keys) override { stopped = keys; }
  void retry(const std::vector<std::string>& keys) override { retried = keys; }
};

TEST_F(TimelinePanelView, AHoveredGraphicClipHoldsTheRenderCardAndAChipButtonActs) {
  const std::optional<ui::Point> at = on_first_clip(0.5);
  ASSERT_TRUE(at);
  const auto queue = std::make_shared<KeptQueue>();
  // The clip under the pointer, as the hover finds it, gets a render state.
  (void)window_->dispatch(ui::MouseMoveEvent{*at, std::nullopt, {}});
  const std::optional<std::string> hovered = h().with([](Editor& e) { return e.timeline_panel_state.hovered_clip; });
  ASSERT_TRUE(hovered);
  draw();  // a window with nothing to redraw dispatches straight away, so the states below stay
  const auto give_state = [&] {
    h().act([&](Editor& e, ui::Context<Editor>&) {
      auto states = std::make_shared<RenderStates>();
      (*states)[*hovered].phase = timeline::RenderPhase::Queued;
      e.timeline_panel_state.render_states = states;
    });
  };
  give_state();
  (void)window_->dispatch(ui::MouseMoveEvent{{at->x + 1, at->y}, std::nullopt, {}});
  EXPECT_EQ(h().with([](Editor& e) { return e.render_queue.card; }), hovered);
  // Off the clip the card goes, unless the pointer is on the card.
  const ui::Bounds s = surface();
  const ui::Point off{s.origin.x + s.size.width - 2, s.origin.y + s.size.height - 2};
  for (const bool on_card : {true, false}) {
    draw();
    give_state();
    h().act([&](Editor& e, ui::Context<Editor>&) {
      e.render_queue.card = hovered;
      e.render_queue.card_hovered = on_card;
    });
    (void)window_->dispatch(ui::MouseMoveEvent{off, std::nullopt, {}});
    EXPECT_EQ(h().with([](Editor& e) { return e.render_queue.card; }), on_card ? hovered : std::nullopt);
  }
  // A refresh that finds no state for the card's clip drops it.
  h().act([&](Editor& e, ui::Context<Editor>&) { e.render_queue.card = hovered; });
  draw();
  EXPECT_FALSE(h().with([](Editor& e) { return e.render_queue.card; }));

  // A chip's stop button drawn in the last paint stops the clip's graphics by their cache keys.
  const std::string log = testing::stderr_of([&] {
    h().act([&](Editor& e, ui::Context<Editor>&) {
      e.timeline_panel_state.render_queue = queue;
      e.timeline_panel_state.render_keys = {{*hovered, {"k1", "k2"}}};
      *e.timeline_panel_state.render_hits = {{*hovered, timeline::RenderAction::Stop, {at->x, at->y, 30, 14}}};
    });
    press(*at);
  });
  EXPECT_EQ(queue->stopped, (std::vector<std::string>{"k1", "k2"}));
  EXPECT_NE(log.find("corvelin-app: render stop " + *hovered), std::string::npos) << log;
  EXPECT_FALSE(tl().gesture);  // the press ended at the chip
  // The card's "Render now" asks the queue to render them again; a clip without keys does nothing.
  h().act([&](Editor& e, ui::Context<Editor>& cx) {
    render_act(e, *hovered, timeline::RenderAction::Render, cx);
    render_act(e, "no-such-clip", timeline::RenderAction::Stop, cx);
  });
  EXPECT_EQ(queue->retried, (std::vector<std::string>{"k1", "k2"}));
  EXPECT_EQ(queue->stopped, (std::vector<std::string>{"k1", "k2"}));
}

TEST_F(TimelinePanelView, NotNowPutsTheRendererOfferAwayForGood) {
  h().act([](Editor& e, ui::Context<Editor>& cx) { render_act(e, "any", timeline::RenderAction::NotNow, cx); });
  EXPECT_TRUE(h().with([](Editor& e) { return e.graphics_renderer.put_off; }));
  const std::string saved = app::testing::file_bytes(h().settings_file());
  const std::size_t key = saved.find("\"graphicsRendererNotNow\"");
  ASSERT_NE(key, std::string::npos) << saved;
  EXPECT_EQ(saved.find_first_not_of(": ", key + 24), saved.find("true", key)) << saved;
}

}  // namespace
}  // namespace corvelin::app::editor
