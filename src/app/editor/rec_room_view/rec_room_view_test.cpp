// The Recording room's centre in a real window: the ready row, the permission line and its settings button,
// the guides button, the stage sized before it is drawn, take numbers with the destination, the toast's own
// timer, the level refused while a take runs; and the window goldens of the idle room.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "app/drawing/testing/golden_canvas.h"
#include "app/editor/editor.h"
#include "app/editor/open_project.h"
#include "app/editor/record_view/access.h"
#include "app/editor/testing/opened_editor.h"
#include "app/editor/testing/qt_application.h"
#include "app/editor/testing/window_goldens.h"
#include "core/testing/checkout.h"
#include "record/session/devices.h"
#include "ui/window/window.h"

namespace corvelin::app::editor {
namespace {

namespace session = ::corvelin::record::session;
using namespace std::chrono_literals;
using record::Device;
using record::Permission;
using testing::HeadlessEditor;
using testing::OpenedEditor;

class SetAccess final : public record::Access {
 public:
  SetAccess(Permission screen, Permission camera, Permission mic) : states_{screen, camera, mic} {}
  Permission status(Device device) override { return states_[static_cast<int>(device)]; }
  Permission request(Device device, std::chrono::seconds) override { return states_[static_cast<int>(device)]; }
  std::optional<bool> audio_only_listed() override { return false; }

 private:
  Permission states_[3];
};

// In the room with no screen, no camera and the default microphone, whose access is refused, the first listing landed.
void enter_refused_mic(HeadlessEditor& h) {
  h.start();
  h.act([](Editor& e, ui::Context<Editor>& cx) {
    session::Devices devices;
    devices.mics = {{"mic-a", "Desk mic", true}};
    e.rec_room.lister = [devices](const session::Listing&) { return devices; };
    e.room_devices.access = std::make_shared<SetAccess>(Permission::allowed, Permission::allowed, Permission::denied);
    e.walk.settings_launcher = [](std::string_view) -> Result<void, std::string> { return {}; };
    e.record.choice.screen = record::ScreenSetting{record::screen_setting::None{}};
    e.record.choice.camera = session::device_choice::None{};
    e.settings.permissionsWalkShown = true;
    e.show_first_run = false;
    e.room = Room::recording;
    e.record_list(cx);
  });
}

class RecRoomView : public drawing::testing::GoldenCanvas {
 protected:
  static void SetUpTestSuite() { testing::ensure_qt_application(); }

  static std::unique_ptr<ui::Window> window_on(HeadlessEditor& h) {
    ui::WindowOptions options;
    options.title = "main";
    options.size = {1340, 860};
    auto window = std::make_unique<ui::Window>(*h.test_app().app, options, *h.weak().upgrade());
    (void)window->draw_now();
    h.act([](Editor&, ui::Context<Editor>&) {});
    (void)window->draw_now();
    return window;
  }

  static std::optional<ui::Bounds> mark(HeadlessEditor& h, const std::string& name) {
    return h.with([&](Editor& e) -> std::optional<ui::Bounds> {
      const auto found = e.marks->find(name);
      if (found == e.marks->end()) return std::nullopt;
      return found->second;
    });
  }

  static void click(ui::Window& window, HeadlessEditor& h, const std::string& name) {
    const std::optional<ui::Bounds> at = mark(h, name);
    ASSERT_TRUE(at) << name;
    const ui::Point centre{at->origin.x + at->size.width / 2, at->origin.y + at->size.height / 2};
    (void)window.dispatch(ui::MouseMoveEvent{centre, std::nullopt, {}});
    (void)window.dispatch(ui::MouseDownEvent{centre, ui::MouseButton::left, 1, {}});
    (void)window.dispatch(ui::MouseUpEvent{centre, ui::MouseButton::left, 1, {}});
    h.act([](Editor&, ui::Context<Editor>&) {});
    (void)window.draw_now();
  }
};

TEST_F(RecRoomView, TheIdleRoomSaysWhyATakeCantStart) {
  HeadlessEditor h;
  enter_refused_mic(h);
  auto window = window_on(h);
  const std::string dump = h.with([](Editor& e) { return e.rec_dump(); });
  EXPECT_NE(dump.find("recroom level essentials locked false tab script panels 0/0"), std::string::npos) << dump;
  EXPECT_NE(dump.find(" ready error \"Can't record\""), std::string::npos) << dump;
  EXPECT_NE(dump.find(" menu none items [] "), std::string::npos) << dump;
  // One permission line: the column of 1340 by 712 px gives (712 - 172) × 16 / 9 = 960 by 540.
  EXPECT_NE(dump.find(" stage 960x540 empty guides false take 1 "), std::string::npos) << dump;
  EXPECT_TRUE(mark(h, "rec-settings-mic"));
  EXPECT_FALSE(mark(h, "rec-settings-camera"));
  const auto stage = mark(h, "rec-stage");
  ASSERT_TRUE(stage);
  EXPECT_NEAR(stage->size.width, 960, 0.5);

  click(*window, h, "rec-guides");
  EXPECT_TRUE(h.with([](Editor& e) { return e.rec_room.guides; }));
  EXPECT_NE(h.with([](Editor& e) { return e.rec_dump(); }).find(" guides true "), std::string::npos);

  // A level change is refused while a take counts down, and taken once idle again.
  h.act([](Editor& e, ui::Context<Editor>& cx) {
    e.record.phase = record::Phase::counting;
    e.rec_set_level(record::ControlLevel::console, cx);
  });
  EXPECT_EQ(h.with([](Editor& e) { return e.rec_room.slides; }), 0u);
  h.act([](Editor& e, ui::Context<Editor>& cx) {
    e.record.phase = record::Phase::idle;
    e.rec_set_level(record::ControlLevel::console, cx);
  });
  EXPECT_EQ(h.with([](Editor& e) { return e.settings.recordLevel; }), std::optional<std::string>("console"));
  EXPECT_EQ(h.with([](Editor& e) { return e.rec_room.slides; }), 1u);
}

TEST_F(RecRoomView, ANewerToastIsNeverClearedByAnOlderTimer) {
  HeadlessEditor h;
  h.start();
  h.act([](Editor& e, ui::Context<Editor>& cx) { e.rec_say("Paused", 3, cx); });
  h.advance(1000ms);
  h.act([](Editor& e, ui::Context<Editor>& cx) { e.rec_say("Resumed", 0, cx); });
  const auto toast = [&h] { return h.with([](Editor& e) { return e.record.toast ? e.record.toast->text : ""; }); };
  EXPECT_EQ(toast(), "Resumed");
  h.advance(1500ms);  // the first toast's 2.4 s are over
  EXPECT_EQ(toast(), "Resumed");
  h.advance(1000ms);  // 2.5 s after the second
  EXPECT_EQ(toast(), "");
}

TEST_F(RecRoomView, TakeNumbersFollowTheDestination) {
  OpenedEditor opened;
  HeadlessEditor& h = opened.h();
  h.with([](Editor& e) {
    const std::filesystem::path mine = e.state.open_project()->host->package();
    e.record.sitting = {{mine, "Talk", 1, 10}, {mine, "Talk", 2, 10}, {"/elsewhere/Other.scrivala", "Other", 1, 5}};
  });
  EXPECT_EQ(h.with([](Editor& e) { return e.rec_take_number(); }), 3u);
  h.with([](Editor& e) { e.next_take_new_project = true; });
  EXPECT_EQ(h.with([](Editor& e) { return e.rec_take_number(); }), 4u);
}

TEST_F(RecRoomView, WindowGoldens) {
  HeadlessEditor h;
  enter_refused_mic(h);
  h.act([](Editor&, ui::Context<Editor>&) {});
  testing::expect_window_goldens(h, (checkout::source() / "src/app/editor/goldens").string(), "rec_room_idle");
}

}  // namespace
}  // namespace corvelin::app::editor
