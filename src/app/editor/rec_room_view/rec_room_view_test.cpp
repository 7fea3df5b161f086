// The Recording room in a real window. Its centre: the ready row, the permission line and its settings button,
// the guides button, the stage sized before it is drawn, take numbers with the destination, the toast's own
// timer, the level refused while a take runs. The record bar's and the top bar's room controls, what each
// click changes and what a take under way locks. Its inputs column and source picks: tiles and rows taking
// picks that reach the settings, the window tile, the device pickers, everything deaf during a take, stale
// picks, the takes of this sitting opening their project, names that are long or not UTF-8. The window
// goldens of the idle room at each level and of the room with the Camera dropdown open.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/drawing/testing/golden_canvas.h"
#include "app/editor/editor.h"
#include "app/editor/open_project.h"
#include "app/editor/record_view/access.h"
#include "app/editor/testing/fake_take.h"
#include "app/editor/testing/opened_editor.h"
#include "app/editor/testing/window_goldens.h"
#include "app/library/settings.h"
#include "app/shell/testing/qt_application.h"
#include "core/testing/checkout.h"
#include "record/session/devices.h"
#include "record/session/preflight.h"
#include "record/take/take_events.h"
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
  static void SetUpTestSuite() { corvelin::app::shell::testing::ensure_qt_application(); }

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

// The record bar and the top bar's level switch and destination.

namespace rec = ::corvelin::record;
using record::ControlLevel;
using record::Phase;

// In the room with nothing picked, past the first-run sheet and the walk.
void enter_bar_room(HeadlessEditor& h, ControlLevel level = ControlLevel::essentials) {
  h.with([level](Editor& e) {
    e.record.choice.screen = record::ScreenSetting{record::screen_setting::None{}};
    e.record.choice.camera = session::device_choice::None{};
    e.record.choice.mic = session::device_choice::None{};
    e.settings.permissionsWalkShown = true;
    e.show_first_run = false;
    e.rec_room.level = level;
    e.room = Room::recording;
  });
}

class RecordBarView : public drawing::testing::GoldenCanvas {
 protected:
  static void SetUpTestSuite() { corvelin::app::shell::testing::ensure_qt_application(); }

  static std::unique_ptr<ui::Window> window_on(HeadlessEditor& h) {
    ui::WindowOptions options;
    options.title = "main";
    options.size = {1340, 860};
    auto window = std::make_unique<ui::Window>(*h.test_app().app, options, *h.weak().upgrade());
    redraw(*window, h);
    return window;
  }

  // Forgets every mark, then draws twice, so only what is on screen now is marked.
  static void redraw(ui::Window& window, HeadlessEditor& h) {
    h.with([](Editor& e) { e.marks->clear(); });
    (void)window.draw_now();
    h.act([](Editor&, ui::Context<Editor>&) {});
    (void)window.draw_now();
  }

  static std::optional<ui::Bounds> mark(HeadlessEditor& h, const std::string& name) {
    return h.with([&](Editor& e) -> std::optional<ui::Bounds> {
      const auto found = e.marks->find(name);
      if (found == e.marks->end()) return std::nullopt;
      return found->second;
    });
  }

  // Lets what rises into place (a dropdown, the rolling tools) finish its entrance first: a control still
  // fading in takes no clicks.
  static void click(ui::Window& window, HeadlessEditor& h, const std::string& name) {
    h.advance(std::chrono::milliseconds(400));
    redraw(window, h);
    const std::optional<ui::Bounds> at = mark(h, name);
    ASSERT_TRUE(at) << name;
    const ui::Point centre{at->origin.x + at->size.width / 2, at->origin.y + at->size.height / 2};
    (void)window.dispatch(ui::MouseMoveEvent{centre, std::nullopt, {}});
    (void)window.dispatch(ui::MouseDownEvent{centre, ui::MouseButton::left, 1, {}});
    (void)window.dispatch(ui::MouseUpEvent{centre, ui::MouseButton::left, 1, {}});
    h.act([](Editor&, ui::Context<Editor>&) {});
    redraw(window, h);
  }
};

// The settings file as the next start reads it.
Settings settings_on_disk(HeadlessEditor& h) { return Settings::load(h.support(), *h.surroundings().secrets); }

TEST_F(RecordBarView, TheCountDownSwitchStoresEachClickAndIsGoneOnceATakeIsUnderWay) {
  HeadlessEditor h;
  h.start();
  enter_bar_room(h);
  auto window = window_on(h);
  const auto countdown = [&h] { return h.with([](Editor& e) { return e.settings.recordCountdown; }); };
  EXPECT_EQ(countdown(), std::nullopt);
  click(*window, h, "rec-countdown-toggle");
  EXPECT_EQ(countdown(), std::optional<bool>(false));
  EXPECT_EQ(settings_on_disk(h).recordCountdown, std::optional<bool>(false));
  click(*window, h, "rec-countdown-toggle");
  EXPECT_EQ(countdown(), std::optional<bool>(true));
  EXPECT_EQ(settings_on_disk(h).recordCountdown, std::optional<bool>(true));

  // Counting: the switch goes and Stop takes Record's place.
  h.with([](Editor& e) { e.record.phase = Phase::counting; });
  redraw(*window, h);
  EXPECT_FALSE(mark(h, "rec-countdown-toggle"));
  EXPECT_FALSE(mark(h, "rec-record"));
  EXPECT_TRUE(mark(h, "rec-stop"));
  for (const Phase busy : {Phase::starting, Phase::stopping, Phase::landing}) {
    h.with([busy](Editor& e) { e.record.phase = busy; });
    redraw(*window, h);
    EXPECT_TRUE(mark(h, "rec-busy")) << static_cast<int>(busy);
    EXPECT_FALSE(mark(h, "rec-stop")) << static_cast<int>(busy);
  }
  h.with([](Editor& e) { e.record.phase = Phase::idle; });
}

TEST_F(RecordBarView, OnlyABlockingWarningTakesRecordsClickAway) {
  HeadlessEditor h;
  h.start();
  enter_bar_room(h);
  auto window = window_on(h);
  const auto problem = [&h] { return h.with([](Editor& e) { return e.record.problem; }); };
  const auto checked = [&](std::optional<session::PreflightIssue> issue) {
    h.act([issue](Editor& e, ui::Context<Editor>& cx) {
      session::Preflight disk;
      disk.issue = issue;
      e.record.preflight = disk;
      e.record.problem.reset();
      // As if the room's own disk check had just run, so that its next one does not replace this answer.
      e.live_state.picks_checked_at = cx.app().dispatcher().now();
    });
    redraw(*window, h);
    click(*window, h, "rec-record");
  };
  // Not writable blocks: the pill is held disabled and its click runs nothing.
  checked(session::PreflightIssue::destinationNotWritable);
  EXPECT_EQ(problem(), std::nullopt);
  EXPECT_EQ(h.with([](Editor& e) { return e.record.phase; }), Phase::idle);
  // Less than an hour only advises: the click asks for a take, which says why it can't start.
  checked(session::PreflightIssue::lowCapacity);
  EXPECT_EQ(problem(), std::optional<std::string>("Choose something to record: a screen, a camera or a microphone."));
}

TEST_F(RecordBarView, ARollingTakeShowsItsToolsAroundStopAndTheirClicksReachTheTake) {
  HeadlessEditor h;
  h.start();
  enter_bar_room(h);
  auto made = testing::fake_recorder("/library/Talk.scrivala");
  testing::FakeTake& take = made.second;
  take.events->send(rec::take_event::Rolling{Time{0}});
  take.clock->set(Time{Time::per_second * 75});
  h.with([&made](Editor& e) {
    e.record.recorder = std::move(made.first);
    (void)e.record.recorder->events();  // it hears that the take rolls
    e.record.phase = Phase::rolling;
  });
  auto window = window_on(h);
  for (const char* id : {"rec-retake", "rec-pause", "rec-stop", "rec-clock", "rec-chapter", "rec-marker"}) {
    ASSERT_TRUE(mark(h, id)) << id;
  }
  // Retake and Pause left of Stop, Chapter and Marker right of the clock.
  const auto x = [&h](const char* id) { return mark(h, id)->origin.x; };
  EXPECT_LT(x("rec-retake"), x("rec-pause"));
  EXPECT_LT(x("rec-pause"), x("rec-stop"));
  EXPECT_LT(x("rec-stop"), x("rec-clock"));
  EXPECT_LT(x("rec-clock"), x("rec-chapter"));
  EXPECT_LT(x("rec-chapter"), x("rec-marker"));
  EXPECT_FALSE(mark(h, "rec-countdown-toggle"));

  (void)take.sent();
  click(*window, h, "rec-pause");
  EXPECT_TRUE(h.with([](Editor& e) { return e.record.recorder->state().paused; }));
  EXPECT_EQ(take.sent().size(), 1u);
  // Paused, Marker takes no click.
  click(*window, h, "rec-marker");
  EXPECT_TRUE(take.sent().empty());
  // The bar of a paused take: Resume in Pause's place, the clock held at 1:15.
  testing::expect_window_goldens(h, (checkout::source() / "src/app/editor/goldens").string(), "rec_room_paused");
  h.with([](Editor& e) {
    e.record.recorder.reset();
    e.record.phase = Phase::idle;
  });
}

TEST_F(RecordBarView, TheSpeedStepsStopAtTheLimits) {
  HeadlessEditor h;
  h.start();
  enter_bar_room(h);
  const auto speed = [&h] { return h.with([](Editor& e) { return e.prompter.settings.speed; }); };
  h.with([](Editor& e) { e.prompter.settings.speed = 0.25; });
  auto window = window_on(h);
  click(*window, h, "prompter-speed-down");
  EXPECT_DOUBLE_EQ(speed(), 0.25);
  click(*window, h, "prompter-speed-up");
  EXPECT_DOUBLE_EQ(speed(), 0.5);
  h.with([](Editor& e) { e.prompter.settings.speed = 10.0; });
  redraw(*window, h);
  click(*window, h, "prompter-speed-up");
  EXPECT_DOUBLE_EQ(speed(), 10.0);
  click(*window, h, "prompter-speed-down");
  EXPECT_DOUBLE_EQ(speed(), 9.75);
}

TEST_F(RecordBarView, TheLevelSwitchChangesTheLevelOnceAndSavesIt) {
  HeadlessEditor h;
  h.start();
  enter_bar_room(h, ControlLevel::console);
  auto window = window_on(h);
  // Only the current level's button carries its label, and its wider padding.
  for (const char* id : {"level-essentials", "level-console", "level-full"}) ASSERT_TRUE(mark(h, id)) << id;
  EXPECT_GT(mark(h, "level-console")->size.width, mark(h, "level-full")->size.width + 20);
  EXPECT_FLOAT_EQ(mark(h, "level-essentials")->size.width, mark(h, "level-full")->size.width);

  // The level shown: nothing happens, nothing is said or saved.
  ::testing::internal::CaptureStderr();
  click(*window, h, "level-console");
  EXPECT_EQ(::testing::internal::GetCapturedStderr().find("the room's level"), std::string::npos);
  EXPECT_EQ(h.with([](Editor& e) { return e.rec_room.slides; }), 0u);
  EXPECT_EQ(h.with([](Editor& e) { return e.settings.recordLevel; }), std::nullopt);

  // To full: saved, said, the open dropdown closed and the panels sliding.
  h.with([](Editor& e) { e.rec_room.menu = record::RecMenu::camera; });
  ::testing::internal::CaptureStderr();
  click(*window, h, "level-full");
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("corvelin-app: the room's level: full\n"), std::string::npos);
  h.with([](Editor& e) {
    EXPECT_EQ(e.rec_room.level, ControlLevel::full);
    EXPECT_EQ(e.rec_room.slides, 1u);
    EXPECT_FALSE(e.rec_room.menu.has_value());
    ASSERT_TRUE(e.rec_room.slide.has_value());
    EXPECT_EQ(e.rec_room.slide->from, ControlLevel::console);
    EXPECT_EQ(e.settings.recordLevel, std::optional<std::string>("full"));
  });
  EXPECT_EQ(settings_on_disk(h).recordLevel, std::optional<std::string>("full"));
  EXPECT_GT(mark(h, "level-full")->size.width, mark(h, "level-console")->size.width + 20);

  // Counting down: neither the levels nor the destination take a click.
  h.with([](Editor& e) { e.record.phase = Phase::counting; });
  redraw(*window, h);
  click(*window, h, "level-essentials");
  click(*window, h, "rec-dest");
  h.with([](Editor& e) {
    EXPECT_EQ(e.rec_room.level, ControlLevel::full);
    EXPECT_EQ(e.rec_room.slides, 1u);
    EXPECT_FALSE(e.rec_room.menu.has_value());
    e.record.phase = Phase::idle;
  });
}

TEST_F(RecordBarView, TheDestinationMenuWithAProject) {
  OpenedEditor opened;
  HeadlessEditor& h = opened.h();
  enter_bar_room(h);
  auto window = window_on(h);
  EXPECT_NE(h.with([](Editor& e) { return e.rec_dump(); }).find(" dest into"), std::string::npos);

  click(*window, h, "rec-dest");
  EXPECT_TRUE(mark(h, "rec-menu-destination-1"));
  ASSERT_TRUE(mark(h, "rec-dest-into"));
  h.with([](Editor& e) { e.live_state.picks_checked_at = std::chrono::steady_clock::time_point{}; });
  click(*window, h, "rec-dest-new");
  h.with([](Editor& e) {
    EXPECT_TRUE(e.next_take_new_project);
    EXPECT_FALSE(e.rec_room.menu.has_value());
    EXPECT_FALSE(e.live_state.picks_checked_at.has_value());
  });
  EXPECT_NE(h.with([](Editor& e) { return e.rec_dump(); }).find(" dest new"), std::string::npos);

  // Each opening is a new popover, so it rises again; a second click on the chip closes it.
  click(*window, h, "rec-dest");
  EXPECT_TRUE(mark(h, "rec-menu-destination-2"));
  click(*window, h, "rec-dest-into");
  EXPECT_FALSE(h.with([](Editor& e) { return e.next_take_new_project; }));
  click(*window, h, "rec-dest");
  EXPECT_TRUE(mark(h, "rec-menu-destination-3"));
  click(*window, h, "rec-dest");
  EXPECT_FALSE(h.with([](Editor& e) { return e.rec_room.menu.has_value(); }));
}

TEST_F(RecordBarView, WithNoProjectIntoThisProjectTakesNoClick) {
  HeadlessEditor h;
  h.start();
  enter_bar_room(h);
  auto window = window_on(h);
  click(*window, h, "rec-dest");
  click(*window, h, "rec-dest-into");
  h.with([](Editor& e) {
    EXPECT_EQ(e.rec_room.menu, std::optional<record::RecMenu>(record::RecMenu::destination));
    EXPECT_FALSE(e.next_take_new_project);
  });
}

TEST_F(RecordBarView, WindowGoldens) {
  for (const auto& [level, name] :
       {std::pair{ControlLevel::console, "rec_room_console"}, std::pair{ControlLevel::full, "rec_room_full"}}) {
    HeadlessEditor h;
    h.start();
    enter_bar_room(h, level);
    h.act([](Editor&, ui::Context<Editor>&) {});
    testing::expect_window_goldens(h, (checkout::source() / "src/app/editor/goldens").string(), name);
  }
}

session::Devices made_up_devices() {
  session::Devices devices;
  devices.displays = {{"Built-in", 1920, 1080, 1, true}};
  devices.cameras = {{"corvelin-made-up-camera", "Made-up camera", false}, {"cam-v", "OBS Virtual Camera", false}};
  devices.mics = {{"corvelin-made-up-mic", "Made-up microphone", true}};
  return devices;
}

// In the room at "console", the listing landed with the devices.
void enter(HeadlessEditor& h, session::Devices devices) {
  h.start();
  h.act([devices](Editor& e, ui::Context<Editor>& cx) {
    e.rec_room.lister = [devices](const session::Listing&) { return devices; };
    e.settings.permissionsWalkShown = true;
    e.show_first_run = false;
    e.rec_room.level = record::ControlLevel::console;
    e.room = Room::recording;
    e.record_list(cx);
  });
}

void redraw(ui::Window& window, HeadlessEditor& h) {
  (void)window.draw_now();
  h.act([](Editor&, ui::Context<Editor>&) {});
  (void)window.draw_now();
}

TEST_F(RecRoomView, PicksFromTheColumnReachTheSettingsUnlessATakeRuns) {
  HeadlessEditor h;
  enter(h, made_up_devices());
  auto window = window_on(h);
  for (const char* id : {"in-rec-screen-none", "in-rec-display-main", "in-rec-windows-open", "in-rec-system",
                         "in-rec-refresh", "in-rec-pick-camera", "in-rec-pick-mic", "rec-inputs"}) {
    EXPECT_TRUE(mark(h, id)) << id;
  }

  // A screen tile picks that screen and closes any dropdown of the bar.
  h.with([](Editor& e) { e.rec_room.menu = record::RecMenu::camera; });
  click(*window, h, "in-rec-screen-none");
  EXPECT_EQ(h.with([](Editor& e) { return e.settings.recordScreen; }), std::optional<std::string>("none"));
  EXPECT_FALSE(h.with([](Editor& e) { return e.rec_room.menu.has_value(); }));
  // The windows tile flips the column's own list and leaves the bar's dropdown state alone.
  h.with([](Editor& e) { e.rec_room.menu = record::RecMenu::screen; });
  click(*window, h, "in-rec-windows-open");
  EXPECT_TRUE(h.with([](Editor& e) { return e.rec_room.inputs_windows_open && !e.rec_room.windows_open; }));
  EXPECT_EQ(h.with([](Editor& e) { return e.rec_room.menu; }), std::optional(record::RecMenu::screen));

  // The camera picker opens on its rows, virtual ones last; a row picks the camera.
  click(*window, h, "in-rec-pick-camera");
  ASSERT_TRUE(mark(h, "in-rec-camera-0"));
  ASSERT_TRUE(mark(h, "in-rec-camera-1"));
  EXPECT_GT(mark(h, "in-rec-camera-1")->origin.y, mark(h, "in-rec-camera-0")->origin.y);
  click(*window, h, "in-rec-camera-0");
  EXPECT_EQ(h.with([](Editor& e) { return e.settings.recordCamera; }),
            std::optional<std::string>("device:corvelin-made-up-camera"));
  EXPECT_NE(h.with([](Editor& e) { return e.rec_dump(); }).find("camera=\"Made-up camera\""), std::string::npos);

  // During a take nothing in the column acts.
  h.with([](Editor& e) { e.record.phase = record::Phase::rolling; });
  redraw(*window, h);
  click(*window, h, "in-rec-camera-none");
  click(*window, h, "in-rec-display-main");
  click(*window, h, "in-rec-pick-camera");
  EXPECT_EQ(h.with([](Editor& e) { return e.settings.recordCamera; }),
            std::optional<std::string>("device:corvelin-made-up-camera"));
  EXPECT_EQ(h.with([](Editor& e) { return e.settings.recordScreen; }), std::optional<std::string>("none"));
  EXPECT_EQ(h.with([](Editor& e) { return e.rec_room.inputs_open; }), std::optional<std::uint8_t>(1));
}

TEST_F(RecRoomView, PicksOfTheEditorSaveSyncAndDropStaleRows) {
  HeadlessEditor h;
  enter(h, made_up_devices());
  const auto syncs = [&] { return h.with([](Editor& e) { return e.live_state.syncs; }); };
  h.with([](Editor& e) { e.record.problem = "The take didn't start."; });
  const std::uint64_t before = syncs();
  h.act([](Editor& e, ui::Context<Editor>& cx) { e.rec_pick(record::pick::Mic{session::device_choice::None{}}, cx); });
  EXPECT_EQ(h.with([](Editor& e) { return e.settings.recordMic; }), std::optional<std::string>("none"));
  EXPECT_FALSE(h.with([](Editor& e) { return e.record.problem.has_value(); }));
  EXPECT_GT(syncs(), before);

  // A row drawn from a listing that was replaced since: its device is gone, so its pick does nothing.
  h.act([](Editor& e, ui::Context<Editor>& cx) {
    e.rec_room.menu = record::RecMenu::camera;
    e.rec_pick(record::pick::Camera{session::device_choice::Device{"unplugged"}}, cx);
  });
  EXPECT_NE(h.with([](Editor& e) { return e.settings.recordCamera; }), std::optional<std::string>("device:unplugged"));
  EXPECT_EQ(h.with([](Editor& e) { return e.rec_room.menu; }), std::optional(record::RecMenu::camera));

  // The system sound flips while idle, not during a take; the dropdown stays open either way.
  const auto sound = [&] { return h.with([](Editor& e) { return e.record.choice.system_sound; }); };
  const bool was = sound();
  h.act([](Editor& e, ui::Context<Editor>& cx) { e.rec_pick(record::pick::SystemSound{}, cx); });
  EXPECT_EQ(sound(), !was);
  h.act([](Editor& e, ui::Context<Editor>& cx) {
    e.record.phase = record::Phase::counting;
    e.rec_pick(record::pick::SystemSound{}, cx);
    e.rec_pick(record::pick::Camera{session::device_choice::None{}}, cx);
  });
  EXPECT_EQ(sound(), !was);
  EXPECT_FALSE(h.with([](Editor& e) { return e.rec_room.menu.has_value(); })) << "a camera pick closes it anyway";
  EXPECT_NE(h.with([](Editor& e) { return e.settings.recordCamera; }), std::optional<std::string>("none"));
}

TEST_F(RecRoomView, LongAndBrokenNamesAndAWideMeter) {
  HeadlessEditor h;
  session::Devices devices = made_up_devices();
  devices.cameras.push_back({"cam-long", std::string(500, 'x'), false});
  devices.mics.push_back({"mic-bad", std::string("Mic \xff\xfe\xc3", 7), false});
  for (int i = 0; i < 300; ++i)
    devices.windows.push_back({"App", "org.app", "Window", 800, 600, static_cast<std::uint32_t>(100 + i), false});
  enter(h, devices);
  h.with([](Editor& e) {
    e.rec_room.inputs_windows_open = true;
    e.rec_room.inputs_open = 2;
    e.rec_room.level = record::ControlLevel::full;
  });
  auto window = window_on(h);
  EXPECT_TRUE(mark(h, "in-rec-mic-1"));
  EXPECT_TRUE(mark(h, "in-rec-window-299"));
  const auto inputs = mark(h, "rec-inputs");
  ASSERT_TRUE(inputs);
  EXPECT_LE(mark(h, "in-rec-pick-mic")->size.width, inputs->size.width);
}

TEST_F(RecRoomView, TakesOfThisSittingOpenTheirProject) {
  testing::OpenedEditor opened;
  HeadlessEditor& h = opened.h();
  const std::filesystem::path mine = h.with([](Editor& e) { return e.state.open_project()->host->package(); });
  h.act([&](Editor& e, ui::Context<Editor>&) {
    e.record.sitting = {{mine, "Talk", 1, 65}, {mine, "Talk", 2, 12}};
    e.settings.permissionsWalkShown = true;
    e.rec_room.level = record::ControlLevel::console;
    e.room = Room::recording;
  });
  auto window = window_on(h);
  ASSERT_TRUE(mark(h, "rec-take-0"));
  ASSERT_TRUE(mark(h, "rec-take-1"));
  EXPECT_LT(mark(h, "rec-take-1")->origin.y, mark(h, "rec-take-0")->origin.y) << "the newest take first";
  // The take went into the open project: it only shows the Edit room.
  click(*window, h, "rec-take-0");
  EXPECT_EQ(h.with([](Editor& e) { return e.room; }), Room::editing);
  EXPECT_TRUE(h.with([](Editor& e) { return e.state.open_project() != nullptr; }));

  // A take of another project switches and opens that package (here it is gone, so the open fails).
  h.act([](Editor& e, ui::Context<Editor>&) {
    e.record.sitting.push_back({"/nowhere/Other.scrivala", "Other", 1, 5});
    e.room = Room::recording;
  });
  redraw(*window, h);
  click(*window, h, "rec-take-2");
  EXPECT_EQ(h.with([](Editor& e) { return e.room; }), Room::editing);
  EXPECT_NE(h.with([](Editor& e) { return e.notice.value_or(""); }).find("Other.scrivala"), std::string::npos);
}

TEST_F(RecRoomView, WindowGoldensWithTheCameraDropdownOpen) {
  HeadlessEditor h;
  enter(h, made_up_devices());
  h.act([](Editor& e, ui::Context<Editor>&) {
    e.record.choice.camera = session::device_choice::Device{"corvelin-made-up-camera"};
    e.record.choice.screen = record::ScreenSetting{record::screen_setting::None{}};
    e.rec_room.menu = record::RecMenu::camera;
    e.rec_room.menu_opens = 1;
  });
  testing::expect_window_goldens(h, (checkout::source() / "src/app/editor/goldens").string(), "rec_room_camera_menu");
}

}  // namespace
}  // namespace corvelin::app::editor
