// The Recording room's side panels in a real window: the rack's layout at each level, its tabs and foldable
// prompter sections, both panels locked while a take runs, a panel slid almost shut, and the window goldens
// of the rack on its Devovoru tab.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/editor/editor.h"
#include "app/editor/record_view/access.h"
#include "app/editor/testing/headless_editor.h"
#include "app/editor/testing/window_goldens.h"
#include "app/editor/widgets/named_mark.h"
#include "app/shell/testing/qt_application.h"
#include "core/testing/checkout.h"
#include "record/session/devices.h"
#include "ui/window/render_image.h"
#include "ui/window/window.h"

namespace corvelin::app::editor {
namespace {

namespace session = ::corvelin::record::session;
using record::ControlLevel;
using record::Device;
using record::Permission;
using record::Phase;
using record::RackTab;
using testing::HeadlessEditor;

class Allowed final : public record::Access {
 public:
  Permission status(Device) override { return Permission::allowed; }
  Permission request(Device, std::chrono::seconds) override { return Permission::allowed; }
  std::optional<bool> audio_only_listed() override { return false; }
};

class RecRack : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { corvelin::app::shell::testing::ensure_qt_application(); }

  // In the room at that level with nothing to pick, the listing landed.
  void enter(ControlLevel level) {
    h.start();
    h.act([level](Editor& e, ui::Context<Editor>& cx) {
      e.rec_room.lister = [](const session::Listing&) { return session::Devices{}; };
      e.room_devices.access = std::make_shared<Allowed>();
      e.record.choice.screen = record::ScreenSetting{record::screen_setting::None{}};
      e.record.choice.camera = session::device_choice::None{};
      e.settings.permissionsWalkShown = true;
      e.show_first_run = false;
      e.room = Room::recording;
      e.rec_room.level = level;
      e.record_list(cx);
    });
  }

  std::unique_ptr<ui::Window> window() {
    ui::WindowOptions options;
    options.title = "main";
    options.size = testing::kGoldenWindow;
    auto made = std::make_unique<ui::Window>(*h.test_app().app, options, *h.weak().upgrade());
    draw(*made);
    return made;
  }

  // Drawn afresh: marks are never dropped, so they are cleared first to see what this frame drew.
  void draw(ui::Window& w) {
    h.with([](Editor& e) { e.marks->clear(); });
    (void)w.draw_now();
    h.act([](Editor&, ui::Context<Editor>&) {});
    (void)w.draw_now();
  }

  std::optional<ui::Bounds> mark(const std::string& name) {
    return h.with([&](Editor& e) -> std::optional<ui::Bounds> {
      const auto found = e.marks->find(name);
      if (found == e.marks->end()) return std::nullopt;
      return found->second;
    });
  }

  void click(ui::Window& w, const std::string& name) {
    const std::optional<ui::Bounds> at = mark(name);
    ASSERT_TRUE(at) << name;
    const ui::Point centre{at->origin.x + at->size.width / 2, at->origin.y + at->size.height / 2};
    (void)w.dispatch(ui::MouseMoveEvent{centre, std::nullopt, {}});
    (void)w.dispatch(ui::MouseDownEvent{centre, ui::MouseButton::left, 1, {}});
    (void)w.dispatch(ui::MouseUpEvent{centre, ui::MouseButton::left, 1, {}});
    draw(w);
  }

  RackTab tab() {
    return h.with([](Editor& e) { return e.rec_room.rack_tab; });
  }

  HeadlessEditor h;
};

TEST_F(RecRack, ConsoleShowsTheScriptPanelWithoutTabsWhateverTabWasChosen) {
  enter(ControlLevel::console);
  h.with([](Editor& e) { e.rec_room.rack_tab = RackTab::prompter; });
  auto w = window();
  // Marks hold the box inside an element's border: the rack's 1 px edge and the preview's frame.
  ASSERT_TRUE(mark("rec-script"));
  EXPECT_FLOAT_EQ(mark("rec-script")->size.width, 320 - 1);
  EXPECT_TRUE(mark("rec-output"));
  EXPECT_TRUE(mark("script-panel"));
  for (const char* id : {"rec-tab-script", "rec-tab-prompter", "rec-tab-remotes", "prompter-sec-text"}) {
    EXPECT_FALSE(mark(id)) << id;
  }
  // The output preview fills its section inside the rack's padding and the section's border and padding.
  EXPECT_FLOAT_EQ(mark("rec-output")->size.width, 320 - 32 - 2 * 13 - 2);
  EXPECT_FLOAT_EQ(mark("rec-output")->size.height, 170 - 2);
}

TEST_F(RecRack, FullShowsThreeTabsAndTheirBodies) {
  enter(ControlLevel::full);
  auto w = window();
  EXPECT_EQ(tab(), RackTab::script);
  EXPECT_TRUE(mark("script-panel"));
  for (const char* id : {"rec-tab-script", "rec-tab-prompter", "rec-tab-remotes"}) EXPECT_TRUE(mark(id)) << id;
  // Equal thirds of the content width, left to right.
  EXPECT_NEAR(mark("rec-tab-script")->size.width, mark("rec-tab-remotes")->size.width, 0.5);
  EXPECT_LT(mark("rec-tab-script")->origin.x, mark("rec-tab-prompter")->origin.x);
  EXPECT_LT(mark("rec-tab-prompter")->origin.x, mark("rec-tab-remotes")->origin.x);

  click(*w, "rec-tab-remotes");
  EXPECT_EQ(tab(), RackTab::remotes);
  EXPECT_TRUE(mark("ctl-device-ipad"));
  EXPECT_FALSE(mark("script-panel"));

  click(*w, "rec-tab-prompter");
  EXPECT_EQ(tab(), RackTab::prompter);
  for (const char* id : {"prompter-sec-output", "prompter-sec-text", "prompter-sec-guides", "prompter-sec-effects",
                         "prompter-sec-behind-the-script", "prompter-sec-follow-my-voice"}) {
    EXPECT_TRUE(mark(id)) << id;
  }
  // Output and Text open, the rest folded: a control of each section's body is drawn only while it is open.
  for (const char* id : {"prompter-out-off", "prompter-font-Small"}) EXPECT_TRUE(mark(id)) << id;
  for (const char* id : {"prompter-cue-Line", "prompter-edge", "prompter-overlay-off", "prompter-voice"}) {
    EXPECT_FALSE(mark(id)) << id;
  }
}

TEST_F(RecRack, AHeaderClickFoldsAndOpensItsSection) {
  enter(ControlLevel::full);
  h.with([](Editor& e) { e.rec_room.rack_tab = RackTab::prompter; });
  auto w = window();
  const auto toggled = [&] { return h.with([](Editor& e) { return e.rec_room.toggled_sections; }); };
  struct Step {
    const char* header;
    const char* body;
    bool open_after;
    std::set<std::string_view> toggled;
  };
  // Output folded first, so that the sections below stay in the window while Text and Guides are both open.
  const Step steps[] = {
      {"prompter-sec-output", "prompter-out-off", false, {"Output"}},
      {"prompter-sec-text", "prompter-font-Small", false, {"Output", "Text"}},
      {"prompter-sec-guides", "prompter-cue-Line", true, {"Guides", "Output", "Text"}},
      {"prompter-sec-text", "prompter-font-Small", true, {"Guides", "Output"}},
      {"prompter-sec-guides", "prompter-cue-Line", false, {"Output"}},
  };
  for (const Step& s : steps) {
    click(*w, s.header);
    EXPECT_EQ(mark(s.body).has_value(), s.open_after) << s.header;
    EXPECT_EQ(toggled(), s.toggled) << s.header;
  }
}

TEST_F(RecRack, BothPanelsLockWhileATakeRunsAndFreeAgainWhenIdle) {
  enter(ControlLevel::full);
  auto w = window();
  for (const Phase phase : {Phase::counting, Phase::starting, Phase::rolling, Phase::stopping, Phase::landing}) {
    h.with([phase](Editor& e) { e.record.phase = phase; });
    draw(*w);
    EXPECT_TRUE(mark("rec-inputs-lock")) << static_cast<int>(phase);
    EXPECT_TRUE(mark("rec-script-lock")) << static_cast<int>(phase);
    click(*w, "rec-tab-remotes");
    EXPECT_EQ(tab(), RackTab::script) << static_cast<int>(phase);
  }
  h.with([](Editor& e) { e.record.phase = Phase::idle; });
  draw(*w);
  EXPECT_FALSE(mark("rec-inputs-lock"));
  EXPECT_FALSE(mark("rec-script-lock"));
  click(*w, "rec-tab-remotes");
  EXPECT_EQ(tab(), RackTab::remotes);
}

TEST_F(RecRack, APanelUnderHalfAPixelIsNotDrawnAndANarrowOneClipsItsFullWidthContent) {
  h.start();
  h.with([](Editor& e) {
    for (const float width : {0.0f, 0.4f, std::numeric_limits<float>::quiet_NaN()}) {
      std::vector<ui::AnyElement> content;
      content.emplace_back(ui::div().h(20));
      EXPECT_FALSE(e.rec_rack("probe-rack", false, std::move(content), width, 360)) << width;
    }
    const auto view = [&e] {
      std::vector<ui::AnyElement> content;
      content.emplace_back(ui::div().relative().w_full().h(20).child(named_mark("probe", e.marks)));
      ui::Div row = ui::div().flex().flex_row().size_full();
      if (auto rack = e.rec_rack("probe-rack", false, std::move(content), 0.6f, 360)) row.child(std::move(*rack));
      return ui::AnyElement(std::move(row));
    };
    (void)ui::render_to_image(view, {400, 200}, 1);
  });
  // Drawn: its mark (the box inside its 1 px edge, so nothing of it) was laid out.
  ASSERT_TRUE(mark("probe-rack"));
  EXPECT_LT(mark("probe-rack")->size.width, 0.6);
  ASSERT_TRUE(mark("probe"));
  EXPECT_FLOAT_EQ(mark("probe")->size.width, 360 - 32);
}

TEST_F(RecRack, WindowGoldensOfTheDevovoruTab) {
  enter(ControlLevel::full);
  h.with([](Editor& e) {
    e.rec_room.rack_tab = RackTab::prompter;
    e.prompter.settings.look.cueStyle = corvelin::prompter::CueStyle::bracket;
    e.prompter.settings.look.mirror = true;
  });
  auto w = window();
  click(*w, "prompter-sec-guides");
  testing::expect_mark_goldens(h, *w, "rec-script", (checkout::source() / "src/app/editor/goldens").string(),
                               "rec_rack_prompter");
}

}  // namespace
}  // namespace corvelin::app::editor
