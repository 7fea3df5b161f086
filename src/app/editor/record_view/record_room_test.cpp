// The Recording room's devices, permissions, live capture and monitor, over a fake lister, a fake access object,
// a live capture of a private X server's screen with the made-up camera and microphone, and a counting monitor.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "app/editor/editor.h"
#include "app/editor/record_view/access.h"
#include "app/editor/record_view/device_lists.h"
#include "app/editor/record_view/live_capture.h"
#include "app/editor/record_view/monitor_view.h"
#include "app/editor/testing/headless_editor.h"
#include "app/editor/testing/opened_editor.h"
#include "record/feedback/preview.h"
#include "record/session/devices.h"
#include "record/session/preflight.h"
#include "record/sound/testing/private_pulse.h"
#include "ui/image/image.h"

namespace corvelin::app::editor {
namespace {

namespace session = ::corvelin::record::session;
using record::Device;
using record::Permission;
using testing::HeadlessEditor;
using testing::stderr_of;

// These tests run the real editor without a window and swap what it reaches outward for: the
// device lister, the access object, the list of its own windows, the opening of the live capture
// and the start of the monitor. Most enter through enter_room, which puts those in place before
// the first listing; MonitorRig adds a monitor on top of it. They then call the editor's methods
// through act and judge the result by its state, its dump or the log lines that stderr_of catches.
// Log checks compare exact wording, so changing a message means changing its test.
std::size_t count_of(const std::string& text, const std::string& line) {
  std::size_t n = 0;
  // Moves on by one character after a match, so overlapping matches count too: "aa" is found twice
  // in "aaa".
  for (std::size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++n;
  return n;
}

// Answers as told and counts the questions.
class FakeAccess final : public record::Access {
 public:
  // The order here must match the values of Device, which index both arrays: the camera's count is
  // requests[1], as the tests below read it.
  FakeAccess(Permission screen, Permission camera, Permission mic) : states_{screen, camera, mic} {}
  Permission status(Device device) override { return states_[static_cast<int>(device)]; }
  // Counts the question even when the answer is settled. Only notAsked turns into the prepared
  // answer; a refusal stays a refusal, and the wait is ignored.
  Permission request(Device device, std::chrono::seconds) override {
    ++requests[static_cast<int>(device)];
    Permission& state = states_[static_cast<int>(device)];
    if (state == Permission::notAsked) state = answer;
    return state;
  }
  std::optional<bool> audio_only_listed() override { return false; }
  int requests[3] = {0, 0, 0};
  Permission answer = Permission::allowed;

 private:
  Permission states_[3];
};

// Each entry carries an edge the row tests need: a main display that isn't first, a window of our
// own between two others, a window with neither bundle nor title, and a microphone with an empty
// name.
session::Devices two_displays_three_windows() {
  session::Devices devices;
  // The flag, not the position, makes a display the main one: here it is the second, with id 3.
  devices.displays = {{"Side", 1280, 1024, 7, false}, {"Built-in", 2560, 1600, 3, true}};
  // The last flag marks a window as ours, here 42. The fractional size of the third shows the
  // rounding in the details.
  devices.windows = {{"Notes", "org.notes", "Todo", 800, 600, 41, false},
                     {"Nimbrello", "", "Main", 1340, 860, 42, true},
                     {"Term", "", "", 640.4, 480.6, 43, false}};
  devices.cameras = {{"cam-a", "Desk camera", false}, {"cam-b", "Top camera", true}};
  devices.mics = {{"mic-a", "", false}};
  return devices;
}

// A started editor in the Recording room with the devices and answers given, its first listing landed.
template <class F = void (*)(Editor&)>
void enter_room(
    HeadlessEditor& h, session::Devices devices, std::shared_ptr<record::Access> access, F before = [](Editor&) {}) {
  h.start();
  h.act([&](Editor& e, ui::Context<Editor>& cx) {
    // None of the process's windows is on a display the test reaches.
    e.live_state.own_windows = [] { return std::vector<std::uint32_t>{}; };
    // Runs after the default own_windows, so a test may replace that, and before the lister and
    // the access object, which a test gives as arguments instead. A choice set here is in place
    // when the first listing lands.
    before(e);
    e.rec_room.lister = [devices](const session::Listing&) { return devices; };
    e.room_devices.access = access;
    e.settings.permissionsWalkShown = true;
    // Assigned directly instead of through set_room, whose switch would sync the live capture once
    // more.
    e.room = Room::recording;
    e.record_list(cx);
  });
}

// Checks listed_of and list_devices as plain functions, without an editor. The ids matter because
// drivers and later listings refer to rows by them.
TEST(DeviceLists, RowsKeepTheirFixedIdsLabelsAndDetails) {
  const Listed listed = listed_of(two_displays_three_windows());
  std::vector<std::tuple<std::string, std::string, std::string>> screens;
  for (const auto& [pick, row] : listed.rows.screens) screens.emplace_back(row.id, row.label, row.detail);
  // The main display has a fixed id and the other uses its own number. A window's id is its place
  // in the listing, so Term is 2, while our own windows are numbered apart, from 0. A height of
  // 480.6 is shown as 481, and an empty title leaves no dash.
  const std::vector<std::tuple<std::string, std::string, std::string>> expected_screens = {
      {"rec-screen-none", "No screen", ""},
      {"rec-display-7", "Side", "1280 \u00d7 1024"},
      {"rec-display-main", "Built-in (main)", "2560 \u00d7 1600"},
      {"rec-window-0", "Notes \u2014 Todo", "800 \u00d7 600"},
      {"rec-window-own-0", "Nimbrello \u2014 Main", "1340 \u00d7 860"},
      {"rec-window-2", "Term", "640 \u00d7 481"},
  };
  EXPECT_EQ(screens, expected_screens);
  EXPECT_EQ(listed.lists.main, session::ScreenChoice{session::screen_choice::Display{3}}) << "the flagged one";
  // The two fixed rows, none and default, come before the two cameras.
  ASSERT_EQ(listed.rows.cameras.size(), 4u);
  // The default row's detail names the camera flagged as default, though it is second in the list.
  EXPECT_EQ(listed.rows.cameras[1].second, (record::Row{"rec-camera-default", "The default", "Top camera"}));
  EXPECT_EQ(listed.rows.cameras[3].second, (record::Row{"rec-camera-1", "Top camera", ""}));
  EXPECT_EQ(listed.rows.mics[0].second, (record::Row{"rec-mic-none", "No mic", ""}));
  // The first real microphone comes third, after the two fixed rows, and its id counts from 0
  // among the devices.
  EXPECT_EQ(listed.rows.mics[2].second, (record::Row{"rec-mic-0", "", ""})) << "an empty name stays empty";
  EXPECT_EQ(listed.lists.cameras, (std::vector<std::string>{"cam-a", "cam-b"}));

  // No camera at all: the two fixed rows, the default without a name.
  const auto none = list_devices({}, "camera");
  // The fixed rows stay even when there is nothing to choose from.
  ASSERT_EQ(none.size(), 2u);
  EXPECT_EQ(none[1].second, (record::Row{"rec-camera-default", "The default", ""}));
  // Duplicate ids and a 1,000-character name still give one row each, by position.
  const std::string long_name(1000, 'n');
  const auto twice = list_devices({{"same", long_name, false}, {"same", "", true}}, "mic");
  // Two fixed rows and two devices: rows aren't merged by device id, so the pair named "same"
  // stays a pair.
  ASSERT_EQ(twice.size(), 4u);
  EXPECT_EQ(twice[2].second.label, long_name);
  EXPECT_EQ(twice[3].second.id, "rec-mic-1");
}

// A window of ours is offered when the captures would really record it: when they are told to take
// our own windows, or when the program was started to stay visible. Otherwise picking it would
// promise a recording that leaves it out.
TEST(DeviceLists, OurWindowsAreOfferedOnlyWhereTheCapturesRecordThem) {
  struct Case {
    const char* name;
    bool own_windows_only;
    bool on_top;
    bool offered;
  };
  const Case cases[] = {
      {"kept out of the captures", false, false, false},
      {"recording our own windows", true, false, true},
      {"started to stay visible to captures", false, true, true},
  };
  for (const Case& c : cases) {
    HeadlessEditor h;
    // Set before enter_room starts the editor, so that it is in place for the first listing.
    if (c.own_windows_only) h.home().set("CORVELIN_RECORD_OWN_WINDOWS", std::string());
    enter_room(h, two_displays_three_windows(),
               std::make_shared<FakeAccess>(Permission::allowed, Permission::allowed, Permission::allowed),
               [&](Editor& e) {
                 e.launch.on_top = c.on_top;
                 // The captures' own notion of our windows: the main one (42) and a panel the listing never saw.
                 e.live_state.own_windows = [] { return std::vector<std::uint32_t>{42, 77}; };
               });
    // Both are read, because a window left out of the lists but still drawn as a row could be
    // picked and not found.
    const auto [ids, windows] = h.with([](Editor& e) {
      std::vector<std::string> rows;
      for (const auto& [pick, row] : e.room_devices.rows.screens) rows.push_back(row.id);
      std::vector<std::uint32_t> listed;
      for (const record::WindowRef& window : e.room_devices.lists.windows) listed.push_back(window.id);
      return std::pair{rows, listed};
    });
    // Only 42 comes and goes; the windows of other programs, 41 and 43, stay in either case.
    const std::vector<std::uint32_t> expected =
        c.offered ? std::vector<std::uint32_t>{41, 42, 43} : std::vector<std::uint32_t>{41, 43};
    EXPECT_EQ(windows, expected) << c.name;
    EXPECT_EQ(std::find(ids.begin(), ids.end(), "rec-window-own-0") != ids.end(), c.offered) << c.name;
  }
}

// A second request during a listing is ignored instead of queued, and the flag that blocks it must
// be cleared when the first one lands, or the room could never look again.
TEST(DeviceLists, ALookAgainWhileOneRunsIsDroppedAndTheLandingLogsTheCounts) {
  HeadlessEditor h;
  h.start();
  // Shared with the lister, which the editor keeps as a copy; a plain local would be tied to this
  // scope.
  auto listings = std::make_shared<int>(0);
  // Set by hand because enter_room would make a listing of its own and spoil the count.
  h.with([&](Editor& e) {
    e.rec_room.lister = [listings](const session::Listing&) {
      ++*listings;
      return session::Devices{};
    };
    e.room_devices.access = std::make_shared<FakeAccess>(Permission::allowed, Permission::allowed, Permission::allowed);
    return 0;
  });
  const std::string said = stderr_of([&] {
    // Both calls are made within one act, so the second comes before the first has landed.
    h.act([](Editor& e, ui::Context<Editor>& cx) {
      e.record_list(cx);
      e.record_list(cx);  // "Look again" pressed twice quickly
    });
  });
  EXPECT_EQ(*listings, 1);
  // The screen's state is the display's (none here); the camera and microphone are the access object's.
  EXPECT_NE(said.find("corvelin-app: the room lists 0 screen(s), 0 camera(s), 0 mic(s); screen="), std::string::npos)
      << said;
  EXPECT_NE(said.find(" camera=Allowed mic=Allowed\n"), std::string::npos) << said;
  // Landed and no longer running: both flags are checked, as a stuck one would block the next
  // look.
  EXPECT_TRUE(h.with([](Editor& e) { return e.rec_room.listed && !e.rec_room.listing; }));
}

// Window ids change when a program restarts. The choice is then matched by what the window says of
// itself, and the new id replaces the old one in the settings.
TEST(DeviceLists, AChosenWindowFoundUnderANewIdIsAdoptedAndSavedOnce) {
  HeadlessEditor h;
  const std::string said = stderr_of([&] {
    enter_room(h, two_displays_three_windows(),
               std::make_shared<FakeAccess>(Permission::allowed, Permission::allowed, Permission::allowed),
               [](Editor& e) {
                 // Id 17 is in no listing; bundle, program and title are those of window 41, so
                 // the match has to come from them.
                 e.record.choice.screen =
                     record::ScreenSetting{record::screen_setting::Window{{17, "org.notes", "Notes", "Todo"}}};
               });
  });
  EXPECT_NE(said.find("the window chosen is found again as Window(WindowRef { id: 41, bundle: \"org.notes\", app: "
                      "\"Notes\", title: \"Todo\" })"),
            std::string::npos)
      << said;
  // Checks the saved form as well, since adopting the id in memory alone would lose it at the next
  // start.
  EXPECT_EQ(h.with([](Editor& e) { return e.settings.recordScreen; }), std::optional<std::string>("window:41"));
  // Found again unchanged: nothing more is saved or said.
  const std::string again = stderr_of([&] { h.act([](Editor& e, ui::Context<Editor>& cx) { e.record_list(cx); }); });
  EXPECT_EQ(again.find("found again"), std::string::npos);
}

// A device's name as a hostile sound server, camera driver or window may tell it: a forged log line, a terminal's
// colour and bell, and an override that shows what follows reversed.
const std::string kForged = "Desk\x1b[31m\a\r\nfake: corvelin-app: the take ended: Stopped\u202e";
const std::string kForgedShown = "Desk\\u{1b}[31m\\u{7}\\r\\nfake: corvelin-app: the take ended: Stopped\\u{202e}";

// Whether the text holds any of the forged name's characters raw, or a line that the name began.
bool holds_the_forgery(std::string_view text) {
  // A line break alone doesn't count, since a log has many; what counts is a line that starts with
  // the forged words. Escaped, the name holds a backslash and an n before "fake:", so it passes.
  return text.find_first_of("\x1b\a\r") != std::string_view::npos || text.find("\u202e") != std::string_view::npos ||
         text.starts_with("fake:") || text.find("\nfake:") != std::string_view::npos;
}

// Sends one hostile name through every kind of source and checks each place that shows it: the
// log, the dump, the knobs and the screen rows. The lists must keep the raw name.
TEST(DeviceLists, NamesFromTheListingAreDrawnDumpedAndLoggedWithTheirControlsEscaped) {
  session::Devices devices;
  devices.displays = {{kForged, 1280, 720, 5, true}};
  devices.windows = {{kForged, "org.forged", kForged, 800, 600, 9, false}};
  devices.cameras = {{"cam-forged", kForged, true}};
  devices.mics = {{"mic-forged", kForged, true}};
  HeadlessEditor h;
  const std::string said = stderr_of([&] {
    // With the camera and microphone denied, their default picks don't open, so the test needs no
    // devices.
    enter_room(h, devices, std::make_shared<FakeAccess>(Permission::allowed, Permission::denied, Permission::denied),
               [](Editor& e) {
                 // Id 2 differs from the listed 9 on purpose: being found again makes the log
                 // print the program's name and the title.
                 e.record.choice.screen =
                     record::ScreenSetting{record::screen_setting::Window{{2, "org.forged", kForged, kForged}}};
               });
  });
  // Shows that the name did reach the log. Without this, the next check could pass because nothing
  // was said at all.
  ASSERT_NE(said.find("the window chosen is found again"), std::string::npos) << said;
  EXPECT_FALSE(holds_the_forgery(said)) << said;

  // Each source menu open in turn, the windows' too: its rows and the knobs, in the dump and as drawn.
  for (const record::RecMenu menu : {record::RecMenu::screen, record::RecMenu::camera, record::RecMenu::mic}) {
    const std::string dump = h.with([&](Editor& e) {
      // A menu's rows are in the dump while it is open, so each is opened in turn.
      e.rec_room.menu = menu;
      e.rec_room.windows_open = true;
      return e.rec_dump() + " " + e.dump();
    });
    EXPECT_FALSE(holds_the_forgery(dump)) << dump;
    // The dump is a single line, so even one raw line break from a name would split it.
    EXPECT_EQ(dump.find('\n'), std::string::npos);
  }
  std::vector<std::string> labels;
  // Collects the three knobs first and then the screen rows, which is the order of the expected
  // list.
  h.with([&](Editor& e) {
    for (const record::Knob knob : {record::Knob::screen, record::Knob::camera, record::Knob::mic})
      labels.push_back(record::knob_value(knob, e.record.choice, e.room_devices.rows));
    for (const auto& [pick, row] : e.room_devices.rows.screens) labels.push_back(row.label);
    return 0;
  });
  EXPECT_EQ(labels,
            (std::vector<std::string>{kForgedShown + " \u2014 " + kForgedShown, "Default \u00b7 " + kForgedShown,
                                      "Default \u00b7 " + kForgedShown, "No screen", kForgedShown + " (main)",
                                      kForgedShown + " \u2014 " + kForgedShown}));
  // The window is still known by what it really says, so it is found again.
  EXPECT_EQ(h.with([](Editor& e) { return e.room_devices.lists.windows.at(0).title; }), kForged);
}

// A sound server of the test's own describes an output so: the room lists its monitor, opens and meters it, and
// says it is silent, under a name that holds none of those characters raw.
TEST(LiveCapture, ASoundServersForgedNameReachesTheRoomEscaped) {
  using ::corvelin::record::sound::PrivatePulse;
  // Both programs are needed: one is the server, the other sets it up. Under CI their absence
  // fails the test, so that it can't be skipped there unnoticed.
  if (!PrivatePulse::program("pulseaudio") || !PrivatePulse::program("pactl")) {
    if (std::getenv("CI")) FAIL() << "pulseaudio and pactl are missing (Debian's pulseaudio, pulseaudio-utils)";
    GTEST_SKIP() << "pulseaudio is not installed: a sound server's names are not tested";
  }
  ScratchHome home("forged-source");
  auto server = PrivatePulse::start(home);
  ASSERT_TRUE(server) << server.error();
  // The first argument becomes part of the source's id, the second is the description people see,
  // which is the forged one here.
  const auto added = (*server)->add_output("forged", kForged);
  ASSERT_TRUE(added) << added.error();
  // PulseAudio gives each output a monitor source named after it with ".monitor" added, described
  // as "Monitor of" and the output's description.
  const std::string id = "pulse:forged.monitor";
  const std::string shown = "Monitor of " + kForgedShown;

  HeadlessEditor h;
  const std::string said = stderr_of([&] {
    // The real platform listing, taken while the private server runs, so the names come through
    // the same code as on a user's machine.
    enter_room(h, session::platform::devices(session::Listing{}),
               std::make_shared<FakeAccess>(Permission::denied, Permission::denied, Permission::allowed),
               [&](Editor& e) {
                 // With no screen and no camera picked, the microphone is the one feed left to
                 // open.
                 e.record.choice.screen = record::ScreenSetting{record::screen_setting::None{}};
                 e.record.choice.camera = session::device_choice::None{};
                 e.record.choice.mic = session::device_choice::Device{id};
               });
  });
  EXPECT_FALSE(holds_the_forgery(said)) << said;
  // Must hold before going on, because the block below reads the microphone's name through this
  // optional.
  ASSERT_TRUE(h.with([](Editor& e) { return e.live_state.shown.mic.has_value(); })) << said;
  const auto [mic, knob, ready, dump] = h.with([&](Editor& e) {
    // As the pump leaves the room once it has read a silent second of it.
    ::corvelin::record::sound::MicReading silent;
    silent.signal = ::corvelin::record::sound::mic_signal::Silent{};
    // The reading is set and used within one call, so no pump step can replace it in between and
    // the test needn't wait for real silence.
    e.live_state.meter_reading = silent;
    return std::tuple{e.live_state.shown.mic->first,
                      record::knob_value(record::Knob::mic, e.record.choice, e.room_devices.rows), e.rec_ready().detail,
                      e.rec_dump() + " " + e.dump()};
  });
  EXPECT_EQ(mic, shown);
  EXPECT_EQ(knob, shown);
  // The sentence must begin this way; what follows the colon is left free.
  EXPECT_EQ(ready.find("No sound at all from " + shown + ":"), 0u) << ready;
  EXPECT_FALSE(holds_the_forgery(dump)) << dump;
  EXPECT_EQ(dump.find('\n'), std::string::npos);
  // The dump puts the name in quotes, so it is looked for with them, between the words around it.
  EXPECT_NE(dump.find(" meter \"" + shown + "\" level "), std::string::npos) << dump;
}

// The question puts a system dialog before the user, so it must come once for a pick, and not
// during a countdown or a take or on top of the permissions walk.
TEST(DeviceLists, ANeverAskedCameraIsAskedOnceWhenPickedAndOnlyWhileTheRoomIsIdleWithTheWalkClosed) {
  struct Case {
    const char* name;
    // Held as the phase's number: 0 is idle, 1 counts down and 3 is rolling, as the cases' names
    // say.
    std::uint8_t phase;
    bool walk_open;
    int asked;
  };
  for (const Case& c : {Case{"idle", 0, false, 1}, Case{"counting down", 1, false, 0}, Case{"rolling", 3, false, 0},
                        Case{"walk open", 0, true, 0}}) {
    HeadlessEditor h;
    auto access = std::make_shared<FakeAccess>(Permission::allowed, Permission::notAsked, Permission::allowed);
    enter_room(h, two_displays_three_windows(), access);
    // The listing asked for the picked default camera already; the case's own pick comes on top.
    access->requests[1] = 0;
    h.with([&](Editor& e) {
      // The fake has moved on to allowed after the listing's question. The editor's own record is
      // put back instead, since that is what decides whether to ask.
      e.room_devices.permissions.camera = Permission::notAsked;
      e.record.choice.camera = session::device_choice::Device{"cam-b"};
      e.record.phase = record::Phase{c.phase};
      e.walk.open = c.walk_open;
      return 0;
    });
    const std::string said = stderr_of([&] {
      h.act([](Editor& e, ui::Context<Editor>& cx) {
        // Two picks in one act: the second finds the first question still out and must not ask
        // again.
        e.record_ask_picked(cx);
        e.record_ask_picked(cx);  // picked again before the answer
      });
    });
    EXPECT_EQ(access->requests[1], c.asked) << c.name;
    // The log line is counted along with the request, so a question can neither go unsaid nor be
    // said twice.
    EXPECT_EQ(count_of(said, "corvelin-app: asking for [Camera] as it's picked\n"), static_cast<std::size_t>(c.asked))
        << c.name << ": " << said;
    if (c.asked == 1) {
      EXPECT_NE(said.find("asked for the Camera as it was picked: Allowed"), std::string::npos) << said;
      EXPECT_EQ(h.with([](Editor& e) { return e.room_devices.permissions.camera; }), Permission::allowed);
      // An entry left behind would make the room go on saying that the system is asking.
      EXPECT_TRUE(h.with([](Editor& e) { return e.room_devices.asking.empty(); }));
    }
  }
}

// Covers the two texts made from the permissions: the one-line description for logs and dumps, and
// the sentences the room shows.
TEST(Permissions, TheDescriptionAndTheLinesOfAQuestionOut) {
  HeadlessEditor h;
  h.start();
  struct Case {
    record::Permissions p;
    std::vector<Device> asking;
    std::string line;
  };
  // The two leading flags add "(screen asked)" and "(made-up answers)"; with both off and no
  // question out, the line ends after the three states.
  const std::vector<Case> cases = {
      {{false, false, Permission::allowed, Permission::allowed, Permission::allowed},
       {},
       "screen=Allowed camera=Allowed mic=Allowed"},
      {{true, true, Permission::notAsked, Permission::denied, Permission::restricted},
       {Device::camera, Device::microphone},
       "screen=NotAsked camera=Denied mic=Restricted (screen asked) (made-up answers) asking=[Camera, Microphone]"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(h.with([&](Editor& e) {
      e.room_devices.permissions = c.p;
      e.room_devices.asking = c.asking;
      return e.record_describe_permissions();
    }),
              c.line);
  }
  // A camera picked, not asked and asked now: its sentence says the system is asking.
  const std::vector<std::string> lines = h.with([](Editor& e) {
    e.room_devices.permissions = {false, false, Permission::allowed, Permission::notAsked, Permission::allowed};
    e.room_devices.lists = listed_of(two_displays_three_windows()).lists;
    e.room_devices.asking = {Device::camera};
    e.record.choice.camera = session::device_choice::Device{"cam-a"};
    // With no microphone picked, nothing is said about it, so the camera's sentence stands alone.
    e.record.choice.mic = session::device_choice::None{};
    return permission_lines(e);
  });
  EXPECT_EQ(lines,
            std::vector<std::string>{"The system is asking whether Nimbrello may use the camera: answer its dialog."});
}

// Whatever the variable leaves out or says unreadably counts as allowed, and the parts that
// couldn't be read are kept in a list so that they can be reported.
TEST(Access, MadeUpAnswersReadFromTheVariable) {
  struct Case {
    const char* value;
    Permission screen, camera, mic;
    std::size_t unread;
  };
  const Permission A = Permission::allowed, N = Permission::notAsked, D = Permission::denied,
                   R = Permission::restricted;
  // "1" allows everything. Spaces around the parts are dropped. The fourth value has three unread
  // parts: an unknown answer, an unknown device and a part with no answer. "yes" is one unread
  // part.
  for (const Case& c : {Case{"1", A, A, A, 0}, Case{"camera=notAsked,mic=denied", A, N, D, 0},
                        Case{" screen=restricted , camera=allowed ", R, A, A, 0},
                        Case{"camera=maybe,speaker=denied,mic", A, A, A, 3}, Case{"yes", A, A, A, 1}}) {
    const record::MadeUpAnswers answers = record::read_made_up(c.value);
    EXPECT_EQ(answers.screen, c.screen) << c.value;
    EXPECT_EQ(answers.camera, c.camera) << c.value;
    EXPECT_EQ(answers.mic, c.mic) << c.value;
    EXPECT_EQ(answers.unread.size(), c.unread) << c.value;
  }
  // Screen and camera not asked, microphone denied: one state that a request changes and one that
  // it leaves alone.
  record::MadeUpAccess access(N, N, D);
  EXPECT_TRUE(access.checks_made_up());
  EXPECT_EQ(access.request(Device::camera, std::chrono::seconds(60)), A) << "a request turns NotAsked into Allowed";
  EXPECT_EQ(access.status(Device::camera), A);
  EXPECT_EQ(access.request(Device::microphone, std::chrono::seconds(60)), D) << "a refusal stays";
  EXPECT_EQ(record::room_access(), record::room_access()) << "one object for the process";
  EXPECT_EQ(record::LinuxAccess().audio_only_listed(), std::optional<bool>(false));
}

// A pick of none needs no permission. With real answers, a real device or the default needs its
// permission while a made-up one opens regardless. With made-up answers, a real device stays shut
// even when allowed, and the made-up one follows the answer.
TEST(LiveCapture, WhichPicksOpen) {
  const session::DeviceChoice none = session::device_choice::None{};
  const session::DeviceChoice fallback = session::device_choice::Default{};
  const session::DeviceChoice real = session::device_choice::Device{"cam-a"};
  const session::DeviceChoice made_up = session::device_choice::Device{"corvelin-made-up-camera"};
  struct Case {
    const session::DeviceChoice* pick;
    Permission permission;
    bool made_up_answers;
    bool opens;
  };
  const Permission A = Permission::allowed, D = Permission::denied;
  // The order is pick, permission, whether the answers are made up, and whether it opens. The
  // made-up camera appears three times, as it opens under a real refusal but not under a made-up
  // one.
  for (const Case& c : {Case{&none, D, false, true}, Case{&fallback, A, false, true}, Case{&fallback, D, false, false},
                        Case{&real, D, false, false}, Case{&made_up, D, false, true}, Case{&real, A, true, false},
                        Case{&made_up, A, true, true}, Case{&made_up, D, true, false}, Case{&none, D, true, true}}) {
    EXPECT_EQ(device_opens(*c.pick, c.permission, c.made_up_answers), c.opens)
        << record::device_key(*c.pick) << " " << record::debug_name(c.permission) << " made-up " << c.made_up_answers;
  }
}

// Encoding in software isn't worth a warning by itself. The sentence is about a hardware encoder
// that exists but can't take this size, so it needs screen_beyond_hardware as well.
TEST(LiveCapture, TheRoomSpeaksOfHardwareEncodingOnlyWhereAHardwareEncoderRefusesTheScreensSize) {
  HeadlessEditor h;
  h.start();
  struct Case {
    const char* name;
    std::optional<bool> hardware;
    bool beyond;
    bool said;
  };
  // The first and last cases differ in the beyond flag alone, which shows that a false hardware
  // flag isn't enough.
  const Case cases[] = {
      {"in software for want of a hardware encoder", false, false, false},
      {"on the hardware encoder", true, false, false},
      {"in software, too large for the hardware encoder", false, true, true},
  };
  for (const Case& c : cases) {
    // Writes the shown state directly, so no screen or encoder is needed.
    const bool said = h.with([&](Editor& e) {
      e.live_state.shown.screen_size = std::pair<std::uint32_t, std::uint32_t>{300, 300};
      e.live_state.shown.screen_hardware = c.hardware;
      e.live_state.shown.screen_beyond_hardware = c.beyond;
      bool found = false;
      for (const auto& [level, text] : e.record_warnings())
        found = found || text == session::software_encoder_sentence(300, 300, false);
      return found;
    });
    EXPECT_EQ(said, c.said) << c.name;
  }
}

// A frame's width and height can't be taken on trust: a picture made from too few pixels would be
// read past its end.
TEST(LiveCapture, FramesBecomePicturesOnlyWhenTheirBytesFillThem) {
  // The number of pixels is given apart from the size, so that the two can disagree.
  const auto frame = [](std::uint32_t w, std::uint32_t h, std::size_t words) {
    ::corvelin::record::feedback::PreviewFrame f;
    f.width = w;
    f.height = h;
    f.pixels.assign(words, 0x80808080u);
    // Time counts 705,600,000 ticks to the second, so three times that is the 3.0 seconds expected
    // of taken_at.
    f.time = Time{705'600'000 * 3};
    return f;
  };
  // 4 x 2 needs 8 pixels, and 8 are given.
  const std::optional<Picture> picture = drawn(frame(4, 2, 8));
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->width, 4u);
  EXPECT_DOUBLE_EQ(picture->taken_at, 3.0);
  EXPECT_EQ(picture->shown, Drawn::fresh);
  EXPECT_EQ(picture->image->pixels().front(), 0x80808080u);
  EXPECT_FALSE(drawn(frame(4, 2, 7))) << "short by a pixel";
  EXPECT_FALSE(drawn(frame(0, 0, 0)));
  // The pixels match the size here, so it is the width that gets it refused.
  EXPECT_FALSE(drawn(frame(16385, 1, 16385))) << "wider than any picture";
  // 65536 x 65536 is 2^32, which wraps to 0 in 32 bits; four pixels would then seem enough.
  EXPECT_FALSE(drawn(frame(65536, 65536, 4))) << "a product that would overflow 32 bits";

  EXPECT_EQ(preview_text(nullptr, std::nullopt), "-");
  EXPECT_EQ(meter_text(std::nullopt, std::nullopt), "-");
  ::corvelin::record::sound::MicReading reading;
  // The text keeps one decimal, so -12.34 reads -12.3 and -6.06 reads -6.1.
  reading.peak_db = -12.34;
  reading.held_db = -6.06;
  reading.windows = 9;
  reading.signal = ::corvelin::record::sound::mic_signal::Quiet{1};
  // A null meter will do, as the text is made from the name and the reading.
  EXPECT_EQ(
      meter_text(std::pair{std::string("Desk mic"), std::shared_ptr<::corvelin::record::sound::MicMeter>()}, reading),
      "\"Desk mic\" level -12.3 hold -6.1 windows 9 nosignal quiet");
  auto preview = std::make_shared<::corvelin::record::feedback::Preview>(320, 30);
  // A preview that has taken no frame yet: counts and costs are zero, and a dash stands for the
  // missing box.
  EXPECT_EQ(preview_text(preview, std::nullopt),
            "made 0 taken 0  from 0x0 box - cost 0.00 ms worst 0.00 copy 0.000 ms worst 0.000");
}

// Requests made during a sync are folded into a single further run, which sees the latest picks.
// During a take the room must leave the feeds alone, or the recording would lose its sources.
TEST(LiveCapture, SyncsAskedDuringASyncRunOnceMoreAndTheTakeOwnsTheFeeds) {
  HeadlessEditor h;
  enter_room(h, {}, std::make_shared<FakeAccess>(Permission::denied, Permission::denied, Permission::denied));
  // Entering the room has synced already, so the test counts from here.
  const std::uint64_t before = h.with([](Editor& e) { return e.live_state.syncs; });
  h.act([](Editor& e, ui::Context<Editor>& cx) {
    e.record_live_sync(cx);
    e.record_live_sync(cx);  // two picks made quickly during the sync
    e.record_live_sync(cx);
  });
  // Three requests give two runs: the first, and one more for the two that came during it.
  EXPECT_EQ(h.with([](Editor& e) { return e.live_state.syncs; }), before + 2);
  // Both flags must be down again, or a later request would wait for a run that isn't there.
  EXPECT_FALSE(h.with([](Editor& e) { return e.live_state.syncing || e.live_state.sync_again; }));
  h.act([](Editor& e, ui::Context<Editor>& cx) {
    e.record.phase = record::Phase{3};
    e.record_live_sync(cx);
  });
  EXPECT_EQ(h.with([](Editor& e) { return e.live_state.syncs; }), before + 2) << "a rolling take owns the feeds";
}

// Entering the room syncs the live capture at the switch and again when the listing lands, and picks and answers
// sync it again: the log says what runs when it changed, whether a sync opened or closed anything or not.
TEST(LiveCapture, TheLiveSourcesAreSaidOnceForEachStateTheSyncsReach) {
  HeadlessEditor h;
  h.start();
  auto access = std::make_shared<FakeAccess>(Permission::denied, Permission::denied, Permission::denied);
  // Shared with the seam below, so the test can change the refusal after the capture has been
  // made.
  auto refusal = std::make_shared<std::string>("the camera is busy");
  session::Devices devices;
  devices.cameras = {{"cam-a", "Desk camera", true}};
  const std::string entered = stderr_of([&] {
    h.act([&](Editor& e, ui::Context<Editor>& cx) {
      e.live_state.own_windows = [] { return std::vector<std::uint32_t>{}; };
      // Replaces the camera's opening alone with one that refuses; the rest uses the platform's
      // defaults.
      e.live_state.make_live = [refusal](std::vector<std::int32_t>) {
        session::LiveSeams seams;
        seams.camera = [refusal](const session::DeviceChoice&) -> Result<session::CameraParts, std::string> {
          return unexpected(*refusal);
        };
        return std::make_shared<LiveCapture>(session::PlatformOpener::defaults(), std::move(seams));
      };
      e.rec_room.lister = [devices](const session::Listing&) { return devices; };
      e.room_devices.access = access;
      e.settings.permissionsWalkShown = true;
      e.record.choice.screen = record::ScreenSetting{record::screen_setting::None{}};
      e.record.choice.camera = session::device_choice::Device{"cam-a"};
      e.record.choice.mic = session::device_choice::None{};
      // Uses set_room, unlike enter_room, because the sync made at the switch is part of what is
      // counted.
      e.set_room(Room::recording, cx);
    });
  });
  ASSERT_EQ(h.with([](Editor& e) { return e.live_state.syncs; }), 2u) << "the switch's sync and the listing's";
  // Starts after the time the sync took, which differs from run to run.
  const std::string nothing = " s: screen None (None, hardware None), camera None, mic None, errors []\n";
  EXPECT_EQ(count_of(entered, "live sources in"), 1u) << entered;
  // Two syncs ran but both ended with nothing open, so one line is right.
  EXPECT_EQ(count_of(entered, nothing), 1u) << entered;

  // Syncs once, after changing the camera's permission if one is given, and returns what was
  // logged.
  const auto sync = [&](std::optional<Permission> camera = std::nullopt) {
    return stderr_of([&] {
      h.act([&](Editor& e, ui::Context<Editor>& cx) {
        if (camera) e.room_devices.permissions.camera = *camera;
        e.record_live_sync(cx);
      });
    });
  };
  EXPECT_EQ(sync(), "") << "a pick of what runs already";
  // The camera allowed: its refusal is said once however often the room syncs to it, and again when it changes.
  const std::string refused = sync(Permission::allowed);
  EXPECT_NE(refused.find("camera None, mic None, errors [(Camera, \"the camera is busy\")]\n"), std::string::npos)
      << refused;
  EXPECT_EQ(sync(), "") << "the same refusal on a retry";
  *refusal = "the camera is gone";
  EXPECT_NE(sync().find("errors [(Camera, \"the camera is gone\")]\n"), std::string::npos);
  // Denied again: back to nothing open, which the last line no longer says.
  EXPECT_EQ(count_of(sync(Permission::denied), nothing), 1u);
  // Two from entering and five from the calls above. Silence in the log must not mean that a sync
  // was skipped.
  EXPECT_EQ(h.with([](Editor& e) { return e.live_state.syncs; }), 7u) << "every sync ran, said or not";
}

// The pump is what keeps pictures and meters moving. It has to live through a change of room
// during a take, yet not run on for nothing once idle.
TEST(LiveCapture, ThePumpStopsAtItsFirstStepOutsideTheRoomUnlessATakeRuns) {
  HeadlessEditor h;
  enter_room(h, {}, std::make_shared<FakeAccess>(Permission::denied, Permission::denied, Permission::denied));
  h.act([](Editor& e, ui::Context<Editor>& cx) { e.record_pump(cx); });
  EXPECT_TRUE(h.with([](Editor& e) { return e.live_state.pumping; }));
  h.with([](Editor& e) {
    // Set directly, so that no other code of a room change gets to stop the pump first.
    e.room = Room::editing;
    e.record.phase = record::Phase{3};  // rolling
    return 0;
  });
  h.advance(std::chrono::milliseconds(40));
  EXPECT_TRUE(h.with([](Editor& e) { return e.live_state.pumping; })) << "a take keeps it running in any room";
  h.with([](Editor& e) {
    e.record.phase = record::Phase{0};
    return 0;
  });
  // Long enough for the next step, which is where the pump notices that it isn't needed.
  h.advance(std::chrono::milliseconds(9));
  EXPECT_FALSE(h.with([](Editor& e) { return e.live_state.pumping; }));
  // The same condition is checked on starting, so a late call can't bring the pump back.
  h.act([](Editor& e, ui::Context<Editor>& cx) { e.record_pump(cx); });
  EXPECT_FALSE(h.with([](Editor& e) { return e.live_state.pumping; })) << "no pump starts outside the room while idle";
}

// The check runs early so that a library folder that can't be used refuses Record beforehand, not
// once the take has begun.
TEST(LiveCapture, ThePumpRunsTheDiskCheckOfTheNextTakeAtOnceThenEveryTenSeconds) {
  HeadlessEditor h;
  // A library folder that cannot be there: a file stands where its parent should be.
  const std::filesystem::path blocker = std::filesystem::path(::testing::TempDir()) / "corvelin-pick-check-file";
  { std::ofstream(blocker) << "x"; }
  // A folder can't be made below a regular file, so this path fails whatever rights the user
  // running the test has.
  enter_room(h, {}, std::make_shared<FakeAccess>(Permission::allowed, Permission::allowed, Permission::allowed),
             [&](Editor& e) { e.library_override = blocker / "Library"; });
  auto step = [&] {
    // Calls one pump step directly, so that what it logs can be caught by itself.
    return stderr_of([&] { h.act([](Editor& e, ui::Context<Editor>& cx) { (void)record_pump_step(e, cx); }); });
  };
  const std::string first = step();
  EXPECT_EQ(count_of(first, "corvelin-app: the disk: "), 1u) << first;
  const auto issue = [&] {
    // No check yet and a check without an issue both read as nullopt; the last part of the test
    // tells them apart.
    return h.with([](Editor& e) { return e.record.preflight ? e.record.preflight->issue : std::nullopt; });
  };
  EXPECT_EQ(issue(), session::PreflightIssue::destinationUnavailable);
  // Shows the issue's effect and not just its value: record_check gives a reason not to record.
  EXPECT_TRUE(h.with([](Editor& e) { return e.record_check().has_value(); })) << "a blocking disk check refuses Record";

  // Within the ten seconds nothing is checked again; after them the same answer lands without a line.
  h.advance(std::chrono::milliseconds(9000));
  EXPECT_EQ(step(), "");
  // 9,000 and 1,100 make 10,100 ms since the first check, just past the interval.
  h.advance(std::chrono::milliseconds(1100));
  EXPECT_EQ(step(), "");
  EXPECT_EQ(issue(), session::PreflightIssue::destinationUnavailable);

  // A folder that can hold the take: the next check clears the refusal.
  h.with([](Editor& e) {
    e.library_override = std::filesystem::path(::testing::TempDir());
    return 0;
  });
  // Counts from the second check, so the full interval has to pass again before the new folder is
  // looked at.
  h.advance(std::chrono::milliseconds(10100));
  (void)step();
  // Makes sure a finished check is there, since the next line would hold without one.
  EXPECT_TRUE(h.with([](Editor& e) { return e.record.preflight.has_value() && !e.record.preflight_running; }));
  // Doesn't ask for no issue at all, because the disk of the machine running the test may have one
  // of its own, such as little room.
  EXPECT_NE(issue(), session::PreflightIssue::destinationUnavailable);
  std::filesystem::remove(blocker);
}

// A monitor that plays into a counting sink, so no sound device is needed.
struct MonitorRig {
  HeadlessEditor h;
  // The output's name and whether it is speakers. The guard is in play by default; tests that
  // don't want it set headphones before start.
  std::optional<std::pair<std::string, bool>> output{{"Built-in Speakers", true}};
  // Counts attempts, the failed ones included, which is how a needless retry would show.
  int starts = 0;
  bool fail = false;

  // The functions installed here point back to this rig, so it must stay where it is while its
  // editor lives.
  void start() {
    enter_room(h, {}, std::make_shared<FakeAccess>(Permission::denied, Permission::denied, Permission::denied));
    h.with([this](Editor& e) {
      e.monitor_state.read_output = [this] { return output; };
      // The output asked for is set aside for the counting one, but the plan is passed on and the
      // monitor is a real one, so the editor's starting, feeding and halting are exercised for
      // real.
      e.monitor_state.start = [this](::corvelin::record::feedback::MonitorOutput,
                                     ::corvelin::record::feedback::MonitorPlan plan)
          -> Result<::corvelin::record::feedback::Monitor, std::string> {
        ++starts;
        if (fail) return unexpected(std::string("no sound output"));
        ::corvelin::record::feedback::MonitorOutput counting;
        counting.kind = ::corvelin::record::feedback::monitor_output::SinkCount{};
        return ::corvelin::record::feedback::Monitor::start(counting, plan,
                                                            ::corvelin::record::feedback::voice_chain_factory());
      };
      // The live capture meters a microphone.
      e.live_state.shown.mic.emplace("Desk mic", std::make_shared<::corvelin::record::sound::MicMeter>());
      return 0;
    });
  }
  std::string tick() {
    return stderr_of([&] { h.act([](Editor& e, ui::Context<Editor>& cx) { e.monitor_tick(cx); }); });
  }
  std::string click() {
    return stderr_of([&] { h.act([](Editor& e, ui::Context<Editor>& cx) { e.monitor_click_hear(cx); }); });
  }
  bool running() {
    return h.with([](Editor& e) { return e.monitor_state.monitor.has_value(); });
  }
};

// Three separate rigs, because the guard's acceptance and the failure flag are state that would
// carry over from one part to the next.
TEST(Monitor, TheSpeakersGuardAndAFailedStart) {
  {
    // Already on from the settings with the speakers as output: held back until a click accepts them.
    MonitorRig rig;
    rig.start();
    rig.h.with([](Editor& e) {
      // Set directly, as a saved setting would do it. A click would accept the speakers as well
      // and skip the case tested.
      e.monitor_state.hear_yourself = true;
      return 0;
    });
    EXPECT_NE(rig.tick().find("monitor output Some(\"Built-in Speakers\") (speakers true)"), std::string::npos);
    EXPECT_FALSE(rig.running());
    // The switch is on but held back, so this click sets the acceptance and leaves it on instead
    // of turning it off.
    const std::string said = rig.click();
    EXPECT_NE(said.find("corvelin-app: monitor on (anyway true, speakers true)"), std::string::npos) << said;
    EXPECT_TRUE(rig.running());
    EXPECT_TRUE(rig.h.with([](Editor& e) { return *e.settings.recordMonitor; }));
    // Leaving the room stops it, once.
    rig.h.with([](Editor& e) {
      e.room = Room::editing;
      return 0;
    });
    // The first tick stops the monitor; the second finds none and must stay silent.
    const std::string left = rig.tick() + rig.tick();
    EXPECT_EQ(count_of(left, "corvelin-app: monitor stops\n"), 1u) << left;
    EXPECT_FALSE(rig.running());
  }
  {
    // Off, turned on with the speakers as output: the turn-on accepts them.
    MonitorRig rig;
    rig.start();
    // From off, one click is enough: whoever turns it on has the speakers before them, so no
    // second one is asked for.
    EXPECT_NE(rig.click().find("monitor on (anyway true, speakers true)"), std::string::npos);
    EXPECT_TRUE(rig.running());
  }
  {
    MonitorRig rig;
    // Headphones keep the guard out of it, so the failing start is the one thing that holds the
    // monitor back.
    rig.output = std::pair{std::string("Headphones"), false};
    rig.fail = true;
    rig.start();
    const std::string said = rig.click();
    EXPECT_NE(said.find("corvelin-app: the monitor couldn't start: no sound output"), std::string::npos) << said;
    (void)rig.tick();
    (void)rig.tick();
    // The click made the one attempt; the two ticks after it found the failure flag set.
    EXPECT_EQ(rig.starts, 1) << "a failed start is not retried on every poll";
    EXPECT_EQ(rig.h.with([](Editor& e) { return e.monitor_state.error; }),
              std::optional<std::string>("no sound output"));
    (void)rig.click();  // off
    (void)rig.click();  // on again
    // Both clicks clear the failure, but the first turns the monitor off, so only the second makes
    // an attempt.
    EXPECT_EQ(rig.starts, 2);
  }
}

// Key and button can overlap, so the hold remembers which one made it. No monitor runs here: the
// hold is state of its own and needs none.
TEST(Monitor, BeforeHoldsEndOnlyByWhatMadeThem) {
  MonitorRig rig;
  rig.start();
  const auto press = [&](bool key) {
    return stderr_of([&] { rig.h.act([&](Editor& e, ui::Context<Editor>& cx) { e.monitor_before_press(key, cx); }); });
  };
  const auto release = [&](bool key) {
    return stderr_of(
        [&] { rig.h.act([&](Editor& e, ui::Context<Editor>& cx) { e.monitor_before_release(key, cx); }); });
  };
  const auto held = [&] { return rig.h.with([](Editor& e) { return e.monitor_state.before_held; }); };
  EXPECT_NE(press(true).find("monitor Before held (key)"), std::string::npos);
  EXPECT_EQ(release(false), "") << "the mouse doesn't end the key's hold";
  EXPECT_TRUE(held());
  EXPECT_NE(release(true).find("monitor Before let go"), std::string::npos);
  EXPECT_NE(press(false).find("monitor Before held (button)"), std::string::npos);
  // The ignored press must also leave the hold the button's, which the two releases below check.
  EXPECT_EQ(press(true), "") << "already held";
  EXPECT_EQ(release(true), "") << "the key doesn't end the button's hold";
  EXPECT_NE(release(false).find("let go"), std::string::npos);
  EXPECT_FALSE(held());
}

// No kit is chosen in this rig, so the test covers the rows that don't depend on one.
TEST(Monitor, RowsFollowTheSwitches) {
  MonitorRig rig;
  rig.output = std::pair{std::string("Headphones"), false};
  rig.start();
  const auto rows = [&] {
    std::size_t n = 0;
    // Built within act because monitor_rows needs the editor's context for its click handlers.
    rig.h.act([&](Editor& e, ui::Context<Editor>& cx) { n = e.monitor_rows("in-", cx).size(); });
    return n;
  };
  const std::size_t off = rows();
  // The switch itself is there even when the monitor is off, or there would be no way to turn it
  // on.
  EXPECT_GE(off, 1u);
  (void)rig.click();
  // Without a kit chain there is no chain row, no denoise row and no Before button: the switch and its lines.
  EXPECT_GE(rows(), 1u);
  // Goes through monitor_dump, so the switch is checked in the text the driver reads as well as in
  // the state.
  EXPECT_NE(rig.h.with([](Editor& e) { return monitor_dump(e); }).find("monitor on true"), std::string::npos);
}

}  // namespace
}  // namespace corvelin::app::editor
