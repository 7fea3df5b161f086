#include "app/auto_zoom_view/auto_zoom_view.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "app/editor/auto_zoom_host_of.h"
#include "app/editor/editor.h"
#include "app/editor/open_project.h"
#include "app/editor/testing/opened_editor.h"
#include "app/shell/testing/qt_application.h"
#include "ui/window/window.h"

namespace corvelin::app::auto_zoom_view {
namespace {

TEST(AutoZoomView, PresetsStepsAndTheirLimits) {
  struct Preset {
    double level;
    std::optional<double> chosen;
  };
  for (const Preset& c : {Preset{1.75, 1.75}, Preset{1.7505, 1.75}, Preset{1.76, std::nullopt},
                          Preset{4.0, std::nullopt}, Preset{2.0004, 2.0}, Preset{1.1, std::nullopt}}) {
    EXPECT_EQ(selected_preset(c.level), c.chosen) << c.level;
  }

  struct Step {
    double level;
    bool up;
    double want;
  };
  for (const Step& c : {Step{1.12, true, 1.15}, Step{1.12, false, 1.1}, Step{1.1, false, 1.1}, Step{3.98, true, 4.0},
                        Step{4.0, true, 4.0}, Step{1.75, true, 1.8}, Step{2.0, false, 1.95}}) {
    EXPECT_DOUBLE_EQ(step_level(c.level, c.up), c.want) << c.level << (c.up ? " up" : " down");
  }
  EXPECT_FALSE(can_step_down(1.1));
  EXPECT_TRUE(can_step_down(1.15));
  EXPECT_FALSE(can_step_up(4.0));
  EXPECT_TRUE(can_step_up(3.95));
}

TEST(AutoZoomView, PlacementByTheButton) {
  const ui::Bounds button{{400, 700}, {24, 24}};
  EXPECT_EQ(place(button, 1340, 860), (Place{392, 166}));
  // Near the left edge it keeps 8 off; a window narrower than 316 puts it at width - 308, even below 8.
  EXPECT_EQ(place(ui::Bounds{{2, 700}, {24, 24}}, 1340, 860), (Place{8, 166}));
  EXPECT_EQ(place(button, 300, 860), (Place{-8, 166}));
  // A button near the bottom keeps the popover 8 off the window's bottom edge; none drawn: a fixed place.
  EXPECT_EQ(place(ui::Bounds{{400, 858}, {24, 24}}, 1340, 860), (Place{392, 8}));
  EXPECT_EQ(place(std::nullopt, 1340, 860), (Place{160, 240}));
}

TEST(AutoZoomView, Texts) {
  EXPECT_EQ(apply_label(0), "Add Zooms");
  EXPECT_EQ(apply_label(1), "Add 1 Zoom");
  EXPECT_EQ(apply_label(3), "Add 3 Zooms");
  EXPECT_EQ(without_log_note(1), "1 screen take without a cursor log gets none.");
  EXPECT_EQ(without_log_note(2), "2 screen takes without a cursor log get none.");
  EXPECT_EQ(added_text(3, 1), "Added 3 zooms. 1 left out: a zoom is already there.");
  EXPECT_EQ(added_text(1, 0), "Added 1 zoom.");
  EXPECT_EQ(shortest(1.25), "1.25");
  EXPECT_EQ(shortest(2.0), "2");
}

class AutoZoomPopover : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { corvelin::app::shell::testing::ensure_qt_application(); }

  void SetUp() override {
    opened.h().with([](editor::Editor& e) { e.show_first_run = false; });  // it would cover the popover
    ui::WindowOptions options;
    options.title = "main";
    options.size = {1340, 860};
    window = std::make_unique<ui::Window>(*opened.h().test_app().app, options, *opened.h().weak().upgrade());
    draw();
  }
  void draw() {
    opened.h().act([](editor::Editor&, ui::Context<editor::Editor>&) {});
    (void)window->draw_now();
  }
  editor::Editor& e() {
    return *opened.h().with([](editor::Editor& ed) { return &ed; });
  }
  std::optional<ui::Bounds> mark(const std::string& name) {
    const auto found = e().marks->find(name);
    if (found == e().marks->end()) return std::nullopt;
    return found->second;
  }
  void press(ui::Point at) {
    (void)window->dispatch(ui::MouseMoveEvent{at, std::nullopt, {}});
    (void)window->dispatch(ui::MouseDownEvent{at, ui::MouseButton::left, 1, {}});
    (void)window->dispatch(ui::MouseUpEvent{at, ui::MouseButton::left, 1, {}});
    draw();
  }
  void click(const std::string& name) {
    const std::optional<ui::Bounds> at = mark(name);
    ASSERT_TRUE(at) << name;
    press({at->origin.x + at->size.width / 2, at->origin.y + at->size.height / 2});
  }
  void toggle() {
    opened.h().act([](editor::Editor& ed, ui::Context<editor::Editor>& cx) {
      editor::AutoZoomHostOf host(ed, cx);
      ed.auto_zoom.toggle(host);
    });
    e().marks->clear();
    settle();
  }
  // Past the entrance animation, which takes no presses while it starts from nothing.
  void settle() {
    for (int i = 0; i < 12; ++i) {
      opened.h().advance(std::chrono::milliseconds(20));
      draw();
    }
  }

  editor::testing::OpenedEditor opened;
  std::unique_ptr<ui::Window> window;
};

TEST_F(AutoZoomPopover, OpensWithTheSavedChoiceStepsAndCachesItsPlan) {
  // A saved level of 5 opens at 4.00x with no preset chosen; the plus button does nothing there.
  e().settings.autoZoomLevel = 5;
  e().settings.autoZoomSensitivity = "high";
  toggle();
  ASSERT_TRUE(mark("auto-zoom-popover"));
  EXPECT_DOUBLE_EQ(e().auto_zoom.ui.level, 4.0);
  EXPECT_EQ(e().auto_zoom.ui.sensitivity, timeline::ZoomSensitivity::high);
  click("auto-zoom-level-up");
  EXPECT_DOUBLE_EQ(e().auto_zoom.ui.level, 4.0);
  click("auto-zoom-level-down");
  EXPECT_DOUBLE_EQ(e().auto_zoom.ui.level, 3.95);
  EXPECT_EQ(e().settings.autoZoomLevel, 3.95);
  EXPECT_EQ(e().settings.autoZoomSensitivity, "high");
  click("auto-zoom-level-1.5");
  EXPECT_DOUBLE_EQ(e().auto_zoom.ui.level, 1.5);
  click("auto-zoom-sensitivity-low");
  EXPECT_EQ(e().settings.autoZoomSensitivity, "low");

  // The plan is kept for its revision, level and sensitivity.
  ASSERT_TRUE(e().auto_zoom.ui.plan && e().auto_zoom.ui.key);
  EXPECT_EQ(e().auto_zoom.ui.key->level, 1.5);
  EXPECT_EQ(e().auto_zoom.ui.key->sensitivity, timeline::ZoomSensitivity::low);
  e().auto_zoom.ui.plan->summary = "kept";
  draw();
  EXPECT_EQ(e().auto_zoom.ui.plan->summary, "kept");
  e().auto_zoom.ui.level = 1.55;
  draw();
  EXPECT_NE(e().auto_zoom.ui.plan->summary, "kept");

  // No screen take: the refusal takes the preview's place and applying only says it.
  const std::int64_t revision = opened.open().timeline.revision;
  EXPECT_EQ(e().auto_zoom.ui.plan->summary,
            "There's no screen take on the timeline, so there are no clicks to zoom on.");
  opened.h().act([](editor::Editor& ed, ui::Context<editor::Editor>&) { ed.settings.autoZoomLevel.reset(); });
  click("auto-zoom-apply");
  EXPECT_TRUE(e().auto_zoom.ui.open);
  EXPECT_EQ(opened.open().timeline.revision, revision);

  // Cancel closes it and leaves the settings as they were.
  click("auto-zoom-cancel");
  EXPECT_FALSE(e().auto_zoom.ui.open);
  EXPECT_FALSE(e().auto_zoom.ui.plan);
  EXPECT_FALSE(e().settings.autoZoomLevel);

  // Missing settings: 1.75x and Medium; a press outside closes it.
  e().settings.autoZoomSensitivity.reset();
  toggle();
  EXPECT_DOUBLE_EQ(e().auto_zoom.ui.level, 1.75);
  EXPECT_EQ(e().auto_zoom.ui.sensitivity, timeline::ZoomSensitivity::medium);
  press({700, 20});
  EXPECT_FALSE(e().auto_zoom.ui.open);
}

TEST_F(AutoZoomPopover, APressOnItsButtonIsLeftToTheButton) {
  // The Zoom lane's header draws the button; the popover hangs above it.
  toggle();
  settle();
  const std::optional<ui::Bounds> button = mark("auto-zoom");
  ASSERT_TRUE(button);
  const std::optional<ui::Bounds> popover = mark("auto-zoom-popover");
  ASSERT_TRUE(popover);
  EXPECT_NEAR(popover->bottom(), button->origin.y - 6, 7);  // 6 above the button once the rise has settled
  // The press that starts a click on the button does not close it as an outside press would; the button's
  // click then toggles it closed.
  const ui::Point centre{button->origin.x + button->size.width / 2, button->origin.y + button->size.height / 2};
  (void)window->dispatch(ui::MouseMoveEvent{centre, std::nullopt, {}});
  (void)window->dispatch(ui::MouseDownEvent{centre, ui::MouseButton::left, 1, {}});
  draw();
  EXPECT_TRUE(e().auto_zoom.ui.open);
  (void)window->dispatch(ui::MouseUpEvent{centre, ui::MouseButton::left, 1, {}});
  draw();
  EXPECT_FALSE(e().auto_zoom.ui.open);
}

}  // namespace
}  // namespace corvelin::app::auto_zoom_view
