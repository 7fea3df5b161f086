// The permissions walk over a fake access object: its states, its buttons and steps, its reads and asks, and
// its sheet at 1340 × 860 (goldens under src/app/editor/goldens; rewrite them with CORVELIN_UPDATE_GOLDENS=1
// after looking at the new pictures).

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/drawing/testing/golden_canvas.h"
#include "app/editor/editor.h"
#include "app/editor/record_view/access.h"
#include "app/editor/testing/headless_editor.h"
#include "app/editor/testing/opened_editor.h"
#include "app/editor/testing/window_goldens.h"
#include "app/shell/testing/qt_application.h"
#include "core/testing/checkout.h"
#include "ui/window/window.h"

namespace corvelin::app::editor {
namespace {

using record::Device;
using record::Permission;
using record::walk::State;
using record::walk::Step;
using testing::HeadlessEditor;
using testing::stderr_of;

// Stands in for the system's permission answers. Both arrays are indexed by the Device value: 0 is
// the screen, 1 the camera, 2 the microphone. Tests change the entries in mid-run to play an
// answer given outside the app.
class CountingAccess final : public record::Access {
 public:
  Permission status(Device device) override {
    ++reads;
    return states[static_cast<int>(device)];
  }
  Permission request(Device device, std::chrono::seconds) override {
    ++requests[static_cast<int>(device)];
    Permission& state = states[static_cast<int>(device)];
    // Only a device not yet asked changes its answer: the screen turns to denied, the other two to
    // allowed. A later request just returns the stored state but still counts in requests, so a
    // doubled ask shows up in the count alone.
    if (state == Permission::notAsked) state = device == Device::screen ? Permission::denied : Permission::allowed;
    return state;
  }
  bool checks_made_up() override { return made_up; }
  std::optional<bool> audio_only_listed() override { return audio_only; }

  Permission states[3] = {Permission::notAsked, Permission::notAsked, Permission::notAsked};
  int requests[3] = {0, 0, 0};
  int reads = 0;
  bool made_up = false;
  std::optional<bool> audio_only = false;
};

// A headless editor wired to the fake access, with the walk's ways out of the app replaced by
// recorders. The callbacks capture this, so a rig must stay where it was built.
struct WalkRig {
  HeadlessEditor h;
  // Shared with the editor, so a test can go on changing the answers after start() has handed the
  // object over.
  std::shared_ptr<CountingAccess> access = std::make_shared<CountingAccess>();
  std::vector<std::string> launched;
  std::vector<std::string> started;
  int quits = 0;

  // Must run before anything else on the rig: until then the editor has neither the fake access
  // nor the recording callbacks.
  void start() {
    h.start();
    h.with([this](Editor& e) {
      e.show_first_run = false;  // a later start
      e.room_devices.access = access;
      e.walk.settings_launcher = [this](std::string_view pane) -> Result<void, std::string> {
        launched.emplace_back(pane);
        return {};
      };
      e.walk.starter = [this](const std::string& program,
                              const std::vector<std::string>&) -> Result<void, std::string> {
        started.push_back(program);
        // An empty program is still recorded, then answered with an error, as a start that fails
        // would be.
        if (program.empty()) return unexpected(std::string("nothing to start"));
        return {};
      };
      e.walk.quit = [this] { ++quits; };
      return 0;
    });
  }
  template <class F>
  std::string act(F f) {
    // Hands back what was written to stderr while f ran, so a test can look for the walk's log
    // lines, or for their absence.
    return stderr_of([&] { h.act(f); });
  }
  std::string open() {
    return act([](Editor& e, ui::Context<Editor>& cx) { e.walk_show(cx); });
  }
  std::vector<std::pair<Step, State>> states() {
    return h.with([](Editor& e) { return e.walk_states(); });
  }
  // A step that isn't in the list also comes back as notAsked.
  State state(Step step) {
    for (const auto& [s, st] : states()) {
      if (s == step) return st;
    }
    return State::notAsked;
  }
};

class Walk : public ::testing::Test {
 protected:
  // Runs once, before the suite's first test, so the Qt application exists by the time a test
  // makes a window.
  static void SetUpTestSuite() { corvelin::app::shell::testing::ensure_qt_application(); }

  // Returns a window already drawn at the sheet's resting place. The second draw is needed because
  // the marks of the first were taken before the 400 ms had passed.
  static std::unique_ptr<ui::Window> window_on(HeadlessEditor& h) {
    ui::WindowOptions options;
    options.title = "main";
    options.size = {1340, 860};
    auto window = std::make_unique<ui::Window>(*h.test_app().app, options, *h.weak().upgrade());
    draw(*window, h);
    // The sheet has risen into place and takes clicks.
    h.advance(std::chrono::milliseconds(400));
    draw(*window, h);
    return window;
  }
  // Draws afresh, so the marks are those of this frame only.
  static void draw(ui::Window& window, HeadlessEditor& h) {
    // Two passes, each starting from empty marks. The empty act between them gives the editor a
    // turn, and the second clear drops the first pass's marks, so what remains is what was drawn
    // after that turn.
    h.with([](Editor& e) {
      e.marks->clear();
      return 0;
    });
    (void)window.draw_now();
    h.act([](Editor&, ui::Context<Editor>&) {});
    h.with([](Editor& e) {
      e.marks->clear();
      return 0;
    });
    (void)window.draw_now();
  }
  // Looks only at the marks of the last draw, so a change made directly on the editor needs a
  // draw() before this can see it.
  static bool shown(HeadlessEditor& h, const char* id) {
    return h.with([&](Editor& e) { return e.marks->find(id) != e.marks->end(); });
  }
  static void click(ui::Window& window, HeadlessEditor& h, const char* id) {
    // The bounds are copied out of the editor, since the draw at the end of this method clears the
    // marks they came from.
    const auto at = h.with([&](Editor& e) -> std::optional<ui::Bounds> {
      const auto found = e.marks->find(id);
      if (found == e.marks->end()) return std::nullopt;
      return found->second;
    });
    // A failed ASSERT leaves this helper only; the calling test carries on with the failure
    // recorded.
    ASSERT_TRUE(at) << id;
    // The press goes to the middle of the mark: move, down, then up at the same point. The draw
    // afterwards brings the marks up to date for the next shown() or click().
    const ui::Point centre{at->origin.x + at->size.width / 2, at->origin.y + at->size.height / 2};
    (void)window.dispatch(ui::MouseMoveEvent{centre, std::nullopt, {}});
    (void)window.dispatch(ui::MouseDownEvent{centre, ui::MouseButton::left, 1, {}});
    (void)window.dispatch(ui::MouseUpEvent{centre, ui::MouseButton::left, 1, {}});
    h.act([](Editor&, ui::Context<Editor>&) {});
    draw(window, h);
  }
};

TEST_F(Walk, StatesFollowTheReadsTheAsksAndTheSettings) {
  struct Case {
    const char* name;
    Permission screen;
    bool screen_asked_now;
    bool asked_before;
    std::optional<bool> audio_only;
    State expected;
  };
  const Permission A = Permission::allowed, N = Permission::notAsked, D = Permission::denied;
  // The rows fix which fact wins. Allowed beats everything, even with both asked flags and the
  // wrong list set. The wrong list comes next, ahead of an ask in this run, and it counts even
  // when the screen was never asked. A denied screen then reads as relaunch if asked in this run
  // and as stillOff if only an earlier run asked.
  for (const Case& c : {Case{"allowed", A, true, true, true, State::allowed},
                        Case{"never asked", N, false, false, false, State::notAsked},
                        Case{"asked in this run", D, true, false, false, State::relaunch},
                        Case{"asked in this run, wrong list", D, true, false, true, State::audioOnly},
                        Case{"wrong list alone", N, false, false, true, State::audioOnly},
                        Case{"asked in an earlier run", D, false, true, false, State::stillOff}}) {
    WalkRig rig;
    rig.start();
    rig.h.with([&](Editor& e) {
      // Puts the reads straight into the walk, in the order screen, camera, microphone, without
      // going through the fake access.
      e.walk.read_states = std::array<Permission, 3>{c.screen, Permission::denied, Permission::restricted};
      e.walk.screen_asked = c.screen_asked_now;
      e.walk.audio_only = c.audio_only;
      e.settings.screenRecordingAsked = c.asked_before;
      return 0;
    });
    EXPECT_EQ(rig.state(Step::screen), c.expected) << c.name;
    // Denied means refused for the camera, unlike the screen, and the screen's flags must not
    // alter that in any row.
    EXPECT_EQ(rig.state(Step::camera), State::refused) << c.name;
    EXPECT_EQ(rig.state(Step::mic), State::restricted) << c.name;
  }
}

TEST_F(Walk, OpeningReadsEverySecondAndAnUnchangedReadTouchesNothing) {
  WalkRig rig;
  rig.start();
  EXPECT_NE(rig.open().find("corvelin-app: the permissions walk opens"), std::string::npos);
  EXPECT_EQ(rig.h.with([](Editor& e) { return e.walk.reads; }), 1u);
  // Two markers for what follows. The step would show a reset by a second opening, and denied
  // differs from the fake's notAsked, so a read that wrote the room's fields again would overwrite
  // it.
  rig.h.with([](Editor& e) {
    e.walk.step = 1;
    e.room_devices.permissions.camera = Permission::denied;  // as the room last knew it
    return 0;
  });
  EXPECT_EQ(rig.open(), "") << "a second opening changes nothing";
  EXPECT_EQ(rig.h.with([](Editor& e) { return e.walk.step; }), 1u);
  rig.h.advance(std::chrono::milliseconds(1000));
  // One read from the opening and one from the timer. The second opening added neither a read nor
  // a second timer.
  EXPECT_EQ(rig.h.with([](Editor& e) { return e.walk.reads; }), 2u);
  EXPECT_EQ(rig.h.with([](Editor& e) { return e.room_devices.permissions.camera; }), Permission::denied)
      << "the same states again leave the room's fields alone";
  // An answer given outside shows at the next read, except for a device the room is asking for.
  rig.access->states[1] = Permission::allowed;
  rig.access->states[2] = Permission::allowed;
  rig.h.with([](Editor& e) {
    e.room_devices.asking = {Device::microphone};
    return 0;
  });
  rig.h.advance(std::chrono::milliseconds(1000));
  EXPECT_EQ(rig.h.with([](Editor& e) { return e.room_devices.permissions.camera; }), Permission::allowed);
  // The fake says allowed by now, but the room is still asking for the microphone, so the read
  // leaves that field alone.
  EXPECT_EQ(rig.h.with([](Editor& e) { return e.room_devices.permissions.mic; }), Permission::notAsked);
  // Closed, the re-reading stops at its next wake-up.
  (void)rig.act([](Editor& e, ui::Context<Editor>& cx) { e.walk_close(cx); });
  // Two separate seconds: the first covers the wake-up that finds the walk closed, the second
  // shows that no further one was set.
  rig.h.advance(std::chrono::milliseconds(1000));
  rig.h.advance(std::chrono::milliseconds(1000));
  // The opening and two timed reads make three; the two seconds after closing add none.
  EXPECT_EQ(rig.h.with([](Editor& e) { return e.walk.reads; }), 3u);
  EXPECT_TRUE(rig.h.with([](Editor& e) { return e.settings.permissionsWalkShown.value_or(false); }));
}

TEST_F(Walk, AllowAsksOnceAndAScreenAskIsRemembered) {
  WalkRig rig;
  rig.start();
  (void)rig.open();
  const std::string said = rig.act([](Editor& e, ui::Context<Editor>& cx) {
    e.walk_ask(Device::camera, cx);
    e.walk_ask(Device::camera, cx);  // pressed twice quickly
  });
  // Only this count shows whether the second press got through, because the fake would have
  // answered allowed both times.
  EXPECT_EQ(rig.access->requests[1], 1);
  EXPECT_NE(said.find("corvelin-app: the walk asked for the Camera: Allowed"), std::string::npos) << said;
  EXPECT_EQ(rig.state(Step::camera), State::allowed);
  // Both lists must be emptied once the answer is in; a device left in the room's list would be
  // passed over by later reads.
  EXPECT_TRUE(rig.h.with([](Editor& e) { return e.walk.asking.empty() && e.room_devices.asking.empty(); }));

  (void)rig.act([](Editor& e, ui::Context<Editor>& cx) { e.walk_ask(Device::screen, cx); });
  EXPECT_TRUE(rig.h.with([](Editor& e) { return e.settings.screenRecordingAsked.value_or(false); }));
  // The fake turns a screen ask into denied. Together with the ask in this run that gives
  // relaunch, while the saved setting is what a later run has to go by.
  EXPECT_EQ(rig.state(Step::screen), State::relaunch) << "asked in this run, not allowed";
}

TEST_F(Walk, ButtonsOfEachStateAndWhatTheyDo) {
  WalkRig rig;
  rig.start();
  // Set before opening, so that the first read already sees them. Mind the two orders: the devices
  // run screen, camera, microphone, but the walk's steps run camera, microphone, screen, so step 0
  // shows states[1].
  rig.access->states[0] = Permission::denied;
  rig.access->states[1] = Permission::denied;
  rig.access->states[2] = Permission::restricted;
  (void)rig.open();
  HeadlessEditor& h = rig.h;
  auto window = window_on(h);
  EXPECT_TRUE(shown(h, "walk-settings")) << "a refused camera offers the settings";
  EXPECT_FALSE(shown(h, "walk-ask"));
  EXPECT_FALSE(shown(h, "walk-back")) << "no Back on the first step";
  click(*window, h, "walk-next");
  EXPECT_EQ(h.with([](Editor& e) { return e.walk.step; }), 1u);
  EXPECT_FALSE(shown(h, "walk-settings")) << "a blocked microphone offers nothing";
  EXPECT_TRUE(shown(h, "walk-back"));
  click(*window, h, "walk-back");
  EXPECT_EQ(h.with([](Editor& e) { return e.walk.step; }), 0u);

  // A microphone that can't be reached is unavailable, with nothing to press and no settings to point at.
  rig.access->states[2] = Permission::unavailable;
  // The walk learns of the new state only from a timed read, and a full second is sure to contain
  // one. The click that follows redraws the sheet with it.
  rig.h.advance(std::chrono::milliseconds(1000));
  click(*window, h, "walk-next");
  EXPECT_EQ(rig.state(Step::mic), State::unavailable);
  EXPECT_FALSE(shown(h, "walk-settings"));
  EXPECT_FALSE(shown(h, "walk-ask"));
  click(*window, h, "walk-back");

  // In a check run the settings are noted, not opened.
  rig.access->made_up = true;
  const std::string said = stderr_of([&] { click(*window, h, "walk-settings"); });
  EXPECT_NE(said.find("corvelin-app: a check's walk would open gnome-control-center camera"), std::string::npos)
      << said;
  EXPECT_TRUE(rig.launched.empty());
  EXPECT_EQ(h.with([](Editor& e) { return e.walk.note; }),
            std::optional<std::string>("would open gnome-control-center camera"));
  EXPECT_TRUE(shown(h, "walk-sheet"));

  // The screen asked in an earlier run: the settings first, then Quit & Reopen, both for real.
  rig.access->made_up = false;
  // Plays a later start: the setting says the screen was asked before, nothing was asked in this
  // run, and the read is denied, which makes stillOff. The draw below is needed before the new
  // step's buttons can be found.
  h.with([](Editor& e) {
    e.settings.screenRecordingAsked = true;
    e.walk.step = 2;
    return 0;
  });
  draw(*window, h);
  click(*window, h, "walk-settings");
  // Exactly one entry, so the camera press in the check run above really launched nothing.
  EXPECT_EQ(rig.launched, std::vector<std::string>{"privacy"});
  const std::string reopened = stderr_of([&] { click(*window, h, "walk-relaunch"); });
  EXPECT_EQ(rig.started, std::vector<std::string>{"/bin/sh"});
  EXPECT_NE(reopened.find("corvelin-app: Quit & Reopen"), std::string::npos);
  // The fake quit only counts, so the editor lives on and the same window can still be pressed
  // below.
  EXPECT_EQ(rig.quits, 1);
  EXPECT_TRUE(h.with([](Editor& e) { return e.settings.permissionsWalkShown.value_or(false); }));

  // Done on the last step closes the walk.
  const std::string closed = stderr_of([&] { click(*window, h, "walk-next"); });
  EXPECT_NE(closed.find("corvelin-app: the permissions walk closes"), std::string::npos);
  EXPECT_FALSE(h.with([](Editor& e) { return e.walk.open; }));
}

class WalkGolden : public drawing::testing::GoldenCanvas {};

TEST_F(WalkGolden, TheCameraStepNotAskedAndTheScreenStepAllowed) {
  // The numbers are walk steps, not Device values: 0 is the camera, 2 the screen. Each picture
  // gets a rig of its own.
  for (const auto& [name, step] : {std::pair{"walk_camera", 0u}, std::pair{"walk_screen", 2u}}) {
    WalkRig rig;
    rig.start();
    // The camera is left at the fake's notAsked, which the first picture needs.
    rig.access->states[0] = Permission::allowed;
    rig.access->states[2] = Permission::denied;
    // Over the Recording room, whose frame holds nothing that changes from run to run.
    rig.h.with([](Editor& e) {
      e.room = Room::recording;
      return 0;
    });
    (void)rig.open();
    rig.h.with([step = step](Editor& e) {
      e.walk.step = step;
      return 0;
    });
    testing::expect_window_goldens(rig.h, (checkout::source() / "src/app/editor/goldens").string(), name);
  }
}

}  // namespace
}  // namespace corvelin::app::editor
