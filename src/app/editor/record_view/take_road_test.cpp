// The road of a take over a fake access object and a recorder whose engine is the test: the checks, the
// count-down on the test clock, where a take goes, its start and refusals, Stop, the events heard, the end
// brought in, the rolling verbs, the room switch and the floating panel's model and presses.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/editor/editor.h"
#include "app/editor/record_view/access.h"
#include "app/editor/testing/fake_take.h"
#include "app/editor/testing/headless_editor.h"
#include "app/editor/testing/opened_editor.h"
#include "app/record/record_ui.h"
#include "record/session/devices.h"
#include "record/session/permission.h"

namespace corvelin::app::editor {
namespace take_road {

namespace session = ::corvelin::record::session;
namespace rec = ::corvelin::record;
using record::Device;
using record::Permission;
using record::Phase;
using testing::FakeTake;
using testing::HeadlessEditor;
using testing::stderr_of;
using namespace std::chrono_literals;

// Drives takes from the Record press to their end with no real devices: a headless editor runs on
// a test clock and its recorder is swapped for a fake. ready_room puts the editor in the Recording
// room and returns a shared Starts, which the replaced starter fills with one fake take per
// accepted start. A test then plays the engine through that take: it sends events, sets the take's
// clock or sends the end, and advances the test clock so that the editor's poll hears it. Results
// are read from editor state and from the log lines captured off stderr.
bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Answers permission questions from a small table instead of the system. A request changes a state
// only when it is notAsked, so a denied or restricted device stays so however often it is asked,
// and the running count shows how many times the editor asked.
class FakeAccess final : public record::Access {
 public:
  // The argument order is the table's index order: status and request cast the Device to an int
  // and index with it, so screen, camera and microphone must keep the values 0, 1 and 2.
  FakeAccess(Permission screen, Permission camera, Permission mic, bool made_up = false)
      : states_{screen, camera, mic}, made_up_(made_up) {}
  Permission status(Device device) override { return states_[static_cast<int>(device)]; }
  Permission request(Device device, std::chrono::seconds) override {
    // Counted before the state is looked at, so a request about a device that is already settled
    // counts too.
    ++requests;
    Permission& state = states_[static_cast<int>(device)];
    // The answer is stored, so a later status call sees it as well. With answer left at notAsked
    // the state stays open, which is how a test plays a question nobody answered.
    if (state == Permission::notAsked) state = answer;
    return state;
  }
  bool checks_made_up() override { return made_up_; }
  std::optional<bool> audio_only_listed() override { return false; }
  int requests = 0;
  // What a person would reply to a question. It must be set before the room is entered, because
  // entering can already ask about the picked devices.
  Permission answer = Permission::allowed;

 private:
  Permission states_[3];
  bool made_up_;
};

// The ids here are the ones ready_room picks, cam-a and mic-a, and they also show up in the logged
// Choice; change them together.
session::Devices a_camera_and_a_mic() {
  session::Devices devices;
  devices.cameras = {{"cam-a", "Desk camera", true}};
  devices.mics = {{"mic-a", "Desk mic", true}};
  return devices;
}

// Where the test's fake recorders hand their ends from, one per start.
struct Starts {
  // Filled in step with jobs: entry i of both belongs to the same start. A refused start adds to
  // neither, so an empty jobs list proves that no recorder was made.
  std::vector<FakeTake> takes;
  std::vector<record::StartJob> jobs;
  // While set, the starter returns this text as its error instead of a recorder.
  std::optional<std::string> refuse;
};

// The editor in the Recording room with its first listing landed, camera and mic picked, no screen, the
// library folder in the scratch home and every start handing back a fake recorder.
std::shared_ptr<Starts> ready_room(HeadlessEditor& h, std::shared_ptr<record::Access> access) {
  // Shared because the starter stored in the editor keeps its own reference, while the test goes
  // on reading what was recorded.
  auto starts = std::make_shared<Starts>();
  h.start();
  h.act([&](Editor& e, ui::Context<Editor>& cx) {
    // The lister, access and picks are put in place before set_room at the end of this block,
    // since entering the room is what lists the devices; set later, that first listing would run
    // without them.
    e.rec_room.lister = [](const session::Listing&) { return a_camera_and_a_mic(); };
    e.room_devices.access = access;
    e.settings.permissionsWalkShown = true;
    // A library folder that is there, as a person's is: the room's disk check refuses one that is missing.
    e.library_override = h.home().root() / "Library";
    std::filesystem::create_directories(*e.library_override);
    e.record.choice.screen = record::ScreenSetting{record::screen_setting::None{}};
    e.record.choice.camera = session::device_choice::Device{"cam-a"};
    e.record.choice.mic = session::device_choice::Device{"mic-a"};
    e.record.starter = [starts](record::StartJob job) -> Result<std::unique_ptr<rec::Recorder>, std::string> {
      // Checked at the time of the start, so a test may set the refusal after ready_room has
      // returned.
      if (starts->refuse) return unexpected(*starts->refuse);
      // The chapter is read from the job here, before the job is moved into the list below.
      auto [recorder, take] = testing::fake_recorder("/library/Untitled Recording.scrivala", job.chapter);
      starts->takes.push_back(std::move(take));
      starts->jobs.push_back(std::move(job));
      // A structured binding is not moved from implicitly on return, and a unique_ptr can't be
      // copied, so the move has to be spelled out.
      return std::move(recorder);
    };
    e.set_room(Room::recording, cx);
  });
  return starts;
}

std::shared_ptr<FakeAccess> all_allowed() {
  return std::make_shared<FakeAccess>(Permission::allowed, Permission::allowed, Permission::allowed);
}

// Reads the phase through the editor's own access path and returns it by value, so the result is a
// snapshot: call it again after a press or an advance.
Phase phase_of(HeadlessEditor& h) {
  return h.with([](Editor& e) { return e.record.phase; });
}

std::optional<std::string> problem_of(HeadlessEditor& h) {
  return h.with([](Editor& e) { return e.record.problem; });
}

// Presses Record (no count-down) and lets the start land: the take rolls on a fake recorder.
std::string roll(HeadlessEditor& h) {
  // On success the phase is still starting when this returns. A test that needs a rolling take
  // sends a Rolling event and advances the clock far enough for a poll, 60 ms in these tests. The
  // captured log is returned for the tests that check it.
  return stderr_of([&] { h.act([](Editor& e, ui::Context<Editor>& cx) { e.record_request(false, cx); }); });
}

// The cases fix the order by making several checks fail at once and expecting the first one's
// sentence. With nothing picked and both devices denied, the empty pick wins; with the camera
// denied and the mic restricted, the camera wins. An empty result means the take may start.
TEST(TakeStart, TheCheckRefusesInItsOrder) {
  struct Case {
    const char* name;
    bool camera;
    bool mic;
    Permission camera_state;
    Permission mic_state;
    std::optional<session::PreflightIssue> disk;
    std::optional<std::string> expected;
  };
  // Takes the wording from the same function the session offers, so these cases test which refusal
  // wins and not how its text reads.
  const auto sentence = [](Device device, Permission permission) {
    return session::permission_sentence(device, permission, false);
  };
  for (const Case& c : {
           Case{"nothing picked", false, false, Permission::denied, Permission::denied, std::nullopt,
                "Choose something to record: a screen, a camera or a microphone."},
           Case{"camera denied", true, true, Permission::denied, Permission::restricted, std::nullopt,
                sentence(Device::camera, Permission::denied)},
           Case{"mic restricted", true, true, Permission::allowed, Permission::restricted, std::nullopt,
                sentence(Device::microphone, Permission::restricted)},
           Case{"not asked does not refuse", true, true, Permission::notAsked, Permission::notAsked, std::nullopt,
                std::nullopt},
           Case{"a blocking disk warning", true, false, Permission::allowed, Permission::allowed,
                session::PreflightIssue::destinationNotWritable, "Recording destination is not writable."},
           Case{"an advisory disk warning", true, false, Permission::allowed, Permission::allowed,
                session::PreflightIssue::lowCapacity, std::nullopt},
       }) {
    // A fresh editor per case, so that no pick, permission or disk finding carries over to the
    // next.
    HeadlessEditor h;
    (void)ready_room(h, all_allowed());
    const auto reason = h.with([&](Editor& e) {
      if (!c.camera) e.record.choice.camera = session::device_choice::None{};
      if (!c.mic) e.record.choice.mic = session::device_choice::None{};
      // Written straight into the room's known permissions after the room is set up, because the
      // access object said allowed for both.
      e.room_devices.permissions.camera = c.camera_state;
      e.room_devices.permissions.mic = c.mic_state;
      if (c.disk) {
        session::Preflight preflight;
        preflight.issue = c.disk;
        // Planted rather than measured, so the outcome depends on the issue alone:
        // destinationNotWritable refuses, while lowCapacity lets the take go on.
        e.record.preflight = preflight;
      }
      return e.record_check();
    });
    EXPECT_EQ(reason, c.expected) << c.name;
  }
}

// Two separate rules. A request in one of the five busy phases must leave the phase alone and log
// nothing; from idle, a request that asks for a count-down must still start at once when the
// setting turns the count off.
TEST(TakeStart, ARequestWhileBusyDoesNothingAndWithoutACountDownStartsAtOnce) {
  for (const Phase busy : {Phase::counting, Phase::starting, Phase::rolling, Phase::stopping, Phase::landing}) {
    HeadlessEditor h;
    (void)ready_room(h, all_allowed());
    // The phase is planted, with no recorder behind it: the request has to be turned away on the
    // phase alone.
    h.with([&](Editor& e) { e.record.phase = busy; });
    const std::string said =
        stderr_of([&] { h.act([](Editor& e, ui::Context<Editor>& cx) { e.record_request(true, cx); }); });
    EXPECT_EQ(said, "") << static_cast<int>(busy);
    EXPECT_EQ(phase_of(h), busy);
  }
  HeadlessEditor h;
  auto starts = ready_room(h, all_allowed());
  // The request below still passes true, so this setting is what skips the count.
  h.with([](Editor& e) { e.settings.recordCountdown = false; });
  const std::string said =
      stderr_of([&] { h.act([](Editor& e, ui::Context<Editor>& cx) { e.record_request(true, cx); }); });
  EXPECT_FALSE(has(said, "counting down")) << said;
  EXPECT_TRUE(has(said,
                  "corvelin-app: Record: Choice { screen: None, camera: Device(\"cam-a\"), mic: "
                  "Device(\"mic-a\"), system_sound: true } into NewProject\n"))
      << said;
  EXPECT_TRUE(has(said, "corvelin-app: the take rolls plain\n")) << said;
  EXPECT_EQ(phase_of(h), Phase::starting) << "started, and rolling once the take says so";
  // An ASSERT, since the lines below index the first job and would read past an empty list.
  ASSERT_EQ(starts->jobs.size(), 1u);
  EXPECT_EQ(starts->jobs[0].options.app_version, "0.1.0 (nimbrello)");
  EXPECT_EQ(starts->jobs[0].options.settings.finish_limits.overall, 60s);
}

// The room says it records only once the take does: until the engine reports that the take rolls, its sources
// are still opening and waiting for their first pictures, and what a person says then is in no movie.
TEST(TakeStart, TheRoomSaysItRecordsOnlyOnceTheTakeRolls) {
  HeadlessEditor h;
  auto starts = ready_room(h, all_allowed());
  // Reads the room's title and the floating panel in one visit, so both describe the same moment
  // and can be checked for agreement.
  const auto shown = [&] {
    return h.with([&](Editor& e) {
      return std::pair(e.rec_ready().title, e.take_panel_model(h.test_app().dispatcher->now()).describe());
    });
  };
  (void)roll(h);
  ASSERT_EQ(starts->takes.size(), 1u) << "the start landed with its recorder";
  h.advance(200ms);  // polls that hear nothing yet
  EXPECT_EQ(phase_of(h), Phase::starting);
  EXPECT_EQ(shown().first, "Starting");
  // The marker verb is pressed between the recorder landing and the first Rolling event; a
  // recorder exists by now, so it is the phase that must hold the verb back.
  const std::string verb = stderr_of(
      [&] { h.act([](Editor& e, ui::Context<Editor>& cx) { e.record_verb(record_view::RecordVerb::marker, cx); }); });
  EXPECT_EQ(verb, "") << "no verb while the take starts";

  // Sending only queues the event. The phase changes when the next poll reads it, which the 60 ms
  // advance allows for.
  starts->takes[0].events->send(rec::take_event::Rolling{Time{0}});
  h.advance(60ms);
  EXPECT_EQ(phase_of(h), Phase::rolling);
  const auto [title, panel] = shown();
  EXPECT_EQ(title, "Recording");
  EXPECT_TRUE(has(panel, "panel-record=\"Stop\"")) << panel;
}

// The count lasts three seconds of test time. The steps add up to 1.00 s, then 2.98 s, where
// nothing has started, then 3.02 s, where the start has gone out, so zero is pinned to within 40
// ms.
TEST(TakeStart, TheCountDownRunsThreeSecondsOnTheTestClockAndChecksAgainAtZero) {
  HeadlessEditor h;
  auto starts = ready_room(h, all_allowed());
  const std::string said =
      stderr_of([&] { h.act([](Editor& e, ui::Context<Editor>& cx) { e.record_request(true, cx); }); });
  EXPECT_TRUE(has(said, "corvelin-app: counting down 3\n")) << said;
  EXPECT_EQ(phase_of(h), Phase::counting);
  // The keep-awake hold is taken when the count begins, before there is a take.
  EXPECT_TRUE(h.with([](Editor& e) { return e.record.keep_awake.has_value(); }));
  const auto panel = [&] {
    return h.with([&](Editor& e) { return e.take_panel_model(h.test_app().dispatcher->now()).describe(); });
  };
  h.advance(1000ms);
  EXPECT_TRUE(has(panel(), "=\"Cancel\"")) << panel();
  // One second in, 3 - 1 = 2 seconds remain, and the primary button cancels instead of recording.
  EXPECT_TRUE(has(panel(), "time 2 ")) << panel();
  h.advance(1980ms);  // 2.98 s
  EXPECT_EQ(phase_of(h), Phase::counting);
  EXPECT_TRUE(starts->jobs.empty());
  const std::string at_zero = stderr_of([&] { h.advance(40ms); });
  EXPECT_TRUE(has(at_zero, "corvelin-app: the count ended: the take starts\n")) << at_zero;
  EXPECT_EQ(phase_of(h), Phase::starting);
  EXPECT_EQ(starts->jobs.size(), 1u);
  // Reaching zero leaves the time it ended and clears the running count; a cancelled count, by
  // contrast, leaves no end time.
  EXPECT_TRUE(h.with([](Editor& e) { return e.record.count_ended_at.has_value() && !e.record.count_started; }));

  // A pick taken away during the count: the check at zero refuses and nothing starts.
  HeadlessEditor g;
  auto none = ready_room(g, all_allowed());
  g.act([](Editor& e, ui::Context<Editor>& cx) { e.record_request(true, cx); });
  g.advance(1000ms);
  // The request passed its first check with both devices picked. Clearing them one second in means
  // only a second check at zero can catch it.
  g.with([](Editor& e) {
    e.record.choice.camera = session::device_choice::None{};
    e.record.choice.mic = session::device_choice::None{};
  });
  // 1.0 s + 2.1 s = 3.1 s, just past the end of the count.
  g.advance(2100ms);
  EXPECT_EQ(phase_of(g), Phase::idle);
  EXPECT_EQ(problem_of(g), "Choose something to record: a screen, a camera or a microphone.");
  EXPECT_TRUE(none->jobs.empty());
  g.advance(100ms);  // the poll lets the keep-awake hold go
  EXPECT_FALSE(g.with([](Editor& e) { return e.record.keep_awake.has_value(); }));
}

// A Stop during the count is a cancel: it must return the room to idle and leave nothing behind
// that could start a take later.
TEST(TakeStart, ACancelledCountStartsNothingAndAStopWhileStartingDoesNothing) {
  HeadlessEditor h;
  auto starts = ready_room(h, all_allowed());
  h.act([](Editor& e, ui::Context<Editor>& cx) { e.record_request(true, cx); });
  h.advance(500ms);
  const std::string cancelled =
      stderr_of([&] { h.act([](Editor& e, ui::Context<Editor>& cx) { e.record_stop(cx); }); });
  EXPECT_EQ(cancelled, "corvelin-app: the count was cancelled; nothing started\n");
  // Takes the clock to 4.5 s from the press, well past the three-second mark, so a count that was
  // still running would have started a take by now.
  h.advance(4000ms);
  EXPECT_EQ(phase_of(h), Phase::idle);
  EXPECT_TRUE(starts->jobs.empty());
  EXPECT_FALSE(h.with([](Editor& e) { return e.record.count_ended_at.has_value(); }));

  // Planted with no recorder: the count above was cancelled, so the starter has not been called.
  // Stop has nothing to hand over and must not push the phase back to idle.
  h.with([](Editor& e) { e.record.phase = Phase::starting; });
  const std::string starting = stderr_of([&] { h.act([](Editor& e, ui::Context<Editor>& cx) { e.record_stop(cx); }); });
  EXPECT_EQ(starting, "");
  EXPECT_EQ(phase_of(h), Phase::starting);
}

// Follows the start through its later steps: making the library folder, naming the destination,
// asking for permissions and calling the starter. A failure at one of these puts the room back to
// idle with a sentence in problem.
TEST(TakeStart, WhereTheTakeGoesAndWhatStopsItFromStarting) {
  // A library folder that can't be made: a file stands where it should be.
  {
    HeadlessEditor h;
    auto starts = ready_room(h, all_allowed());
    // A path below a regular file can't become a folder. It is swapped in after ready_room, so the
    // room is entered with a good folder and the failure comes from the start itself.
    const auto blocker = h.home().root() / "blocker";
    std::ofstream(blocker) << "x";
    h.with([&](Editor& e) { e.library_override = blocker / "Library"; });
    (void)roll(h);
    EXPECT_EQ(phase_of(h), Phase::idle);
    const auto problem = problem_of(h);
    ASSERT_TRUE(problem);
    // Only the beginning is compared, because the rest of the text is the reason given for the
    // failure and may differ between systems.
    EXPECT_TRUE(problem->starts_with("The library folder can't be made: ")) << *problem;
    EXPECT_TRUE(starts->jobs.empty());
  }
  // A new project: the destination reads the folder, which is made; the take's lists start empty.
  {
    HeadlessEditor h;
    auto starts = ready_room(h, all_allowed());
    // Leftovers of an earlier take are planted so that the zero count and empty notices below
    // prove a reset, not just an untouched default.
    h.with([](Editor& e) {
      e.record.events_heard = 9;
      e.record.take_notices.notices.push_back({std::nullopt, "old", record::Level::warning});
    });
    (void)roll(h);
    const auto folder = h.home().root() / "Library";
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_EQ(h.with([](Editor& e) { return e.record.destination; }), "a new project in " + folder.string());
    EXPECT_TRUE(h.with([](Editor& e) { return e.record.events_heard == 0 && e.record.take_notices.notices.empty(); }));
    ASSERT_EQ(starts->jobs.size(), 1u);
    EXPECT_EQ(starts->jobs[0].destination, session::new_project(folder, app::default_library_folder()));
  }
  // Refusals from the start: made-up answers with a real device, a question still unanswered, the recorder's own.
  struct Case {
    const char* name;
    std::shared_ptr<FakeAccess> access;
    std::optional<std::string> recorder_refuses;
    std::string expected;
  };
  // Kept in a variable because its request count is read after the loop, once its editor has
  // finished with it.
  auto unanswered = std::make_shared<FakeAccess>(Permission::allowed, Permission::notAsked, Permission::allowed);
  unanswered->answer = Permission::notAsked;  // the question timed out
  for (const Case& c : {
           // The picks are the desk camera and mic from the fake listing, which don't count as
           // made-up ones, so the start refuses although the permissions all say allowed.
           Case{"made-up answers",
                std::make_shared<FakeAccess>(Permission::allowed, Permission::allowed, Permission::allowed, true),
                std::nullopt, "A check's made-up answers are on: pick the made-up camera and mics."},
           Case{"not asked after asking", unanswered, std::nullopt,
                *session::permission_sentence(Device::camera, Permission::denied, false)},
           Case{"the recorder refuses", all_allowed(), "The camera is busy.", "The camera is busy."},
       }) {
    HeadlessEditor h;
    auto starts = ready_room(h, c.access);
    starts->refuse = c.recorder_refuses;
    const std::string said = roll(h);
    EXPECT_EQ(phase_of(h), Phase::idle) << c.name;
    EXPECT_EQ(problem_of(h), c.expected) << c.name;
    EXPECT_TRUE(has(said, "corvelin-app: the take didn't start: " + c.expected + "\n")) << said;
    // A refused start must also drop the destination, otherwise the room would name a place for a
    // take that doesn't exist.
    EXPECT_FALSE(h.with([](Editor& e) { return e.record.destination.has_value() || e.record.recorder != nullptr; }));
  }
  EXPECT_EQ(unanswered->requests, 2) << "once as it was picked, once more by the start";
}

// Plays a full take: it rolls, is stopped, and its end opens the new package in the Edit room. A
// second take then shows how the sitting's list grows.
TEST(TakeEnd, StopHandsTheTakeOverAndTheNewPackageOpensInTheEditRoom) {
  HeadlessEditor h;
  auto starts = ready_room(h, all_allowed());
  (void)roll(h);
  ASSERT_EQ(starts->takes.size(), 1u);
  FakeTake& take = starts->takes[0];
  take.events->send(rec::take_event::Rolling{Time{0}});
  h.advance(60ms);  // the poll hears it
  // 3723 s = 1 h + 2 min + 3 s, which the Stop line prints as 1:02:03.
  take.clock->set(Time{Time::per_second * 3723});
  rec::TakeEnd end;
  end.folder = h.home().root() / "Library" / "Untitled Recording.scrivala";
  end.finished = true;
  end.segments = {{}, {}};
  end.segments[0].duration = 2.5;
  end.segments[1].duration = 3.0;
  end.warnings = {"a"};
  // The end is sent before Stop is pressed, so it is already waiting when the editor asks for it
  // and no further clock time is needed.
  take.end->send(end);
  const std::string said = stderr_of([&] {
    h.act([](Editor& e, ui::Context<Editor>& cx) {
      e.record_stop(cx);
      e.record_stop(cx);  // pressed twice: the second finds no recorder
    });
  });
  EXPECT_TRUE(has(said, "corvelin-app: Stop at 1:02:03\n")) << said;
  // The first and the last match are at the same place, so the line was logged once despite two
  // presses.
  EXPECT_EQ(said.find("Stop at"), said.rfind("Stop at")) << said;
  EXPECT_TRUE(
      has(said, "corvelin-app: the take ended: Stopped, 2 segment(s), 5.5 s, finished true, warnings [\"a\"] in " +
                    end.folder.string() + "\n"))
      << said;
  EXPECT_EQ(phase_of(h), Phase::idle);
  EXPECT_EQ(h.with([](Editor& e) { return e.room; }), Room::editing);
  EXPECT_EQ(h.with([](Editor& e) { return e.room_kit.landed; }), "plain: no kit");
  EXPECT_EQ(h.with([](Editor& e) { return e.record.take_notices.heading; }), "THE LAST TAKE");

  // A second take into a new package is the sitting's take 2.
  h.act([](Editor& e, ui::Context<Editor>& cx) { e.set_room(Room::recording, cx); });
  (void)roll(h);
  // Go back to the vector by index from here on: the second start pushed to it, which may have
  // moved its elements and left the take reference above dangling.
  ASSERT_EQ(starts->takes.size(), 2u);
  rec::TakeEnd second;
  second.folder = h.home().root() / "Library" / "Untitled Recording 2.scrivala";
  // This take sends no Rolling event. Its recorder has landed, though, so Stop still brings its
  // end in, unlike the planted starting phase with no recorder.
  starts->takes[1].end->send(second);
  h.act([](Editor& e, ui::Context<Editor>& cx) { e.record_stop(cx); });
  const auto sitting = h.with([](Editor& e) { return e.record.sitting; });
  ASSERT_EQ(sitting.size(), 2u);
  EXPECT_EQ(sitting[0].number, 1u);
  EXPECT_EQ(sitting[1].number, 2u);
  // The sum of the first take's segments, 2.5 s + 3.0 s.
  EXPECT_DOUBLE_EQ(sitting[0].seconds, 5.5);
  // The project name is the package folder's name without its extension.
  EXPECT_EQ(sitting[1].project, "Untitled Recording 2");
}

// An end that carries an error has no package to open, so the room stays where it is, goes back to
// idle and shows the error text unchanged.
TEST(TakeEnd, AnErrorEndStaysInTheRecordRoom) {
  HeadlessEditor h;
  (void)ready_room(h, all_allowed());
  h.with([](Editor& e) { e.record.phase = Phase::stopping; });
  h.act([](Editor& e, ui::Context<Editor>& cx) {
    e.record_ended(unexpected(std::string("The take is still finishing on the disk.")), cx);
  });
  EXPECT_EQ(phase_of(h), Phase::idle);
  EXPECT_EQ(h.with([](Editor& e) { return e.room; }), Room::recording);
  EXPECT_EQ(problem_of(h), "The take is still finishing on the disk.");
}

// Dropped and SoundCorrected events are counted but not logged, so 1000 + 1 + 1 = 1002 are heard
// while the log holds just the warning and its notice. The time passed in, 75.4 s, is shown as
// whole seconds: 1:15.
TEST(TakeEnd, HeardEventsLogAllButTheBulkOnesAndNoticesCarryTheirTime) {
  HeadlessEditor h;
  h.start();
  std::vector<rec::TakeEvent> events;
  for (int i = 0; i < 1000; ++i) events.push_back(rec::take_event::Dropped{});
  events.push_back(rec::take_event::SoundCorrected{});
  events.push_back(rec::take_event::Warning{"The disk is filling up"});
  const std::string said = stderr_of([&] { h.with([&](Editor& e) { e.record_hear(events, 75.4); }); });
  EXPECT_EQ(said,
            "corvelin-app: take: Warning\n"
            "corvelin-app: notice: 1:15  The disk is filling up.\n");
  EXPECT_EQ(h.with([](Editor& e) { return e.record.events_heard; }), 1002u);
}

// A microphone whose latency figure moved with every buffer sent 1,246 of them in a 9 s take.
TEST(TakeEnd, AFigureReportedWithEveryBufferIsCountedInTheLog) {
  HeadlessEditor h;
  h.start();
  std::vector<rec::TakeEvent> events{rec::take_event::Rolling{}};
  for (int i = 0; i < 1246; ++i) {
    // Alternates between 0.020 and 0.021 s, so each report differs from the one before and can't
    // be taken for a repeated value.
    events.push_back(rec::take_event::InputLatency{rec::Input::mic, Time::from_seconds(0.02 + 0.001 * (i % 2)), {}});
  }
  events.push_back(rec::take_event::Paused{});
  events.push_back(rec::take_event::Ended{});
  const std::string said = stderr_of([&] { h.with([&](Editor& e) { e.record_hear(events, 9.0); }); });
  EXPECT_EQ(said,
            "corvelin-app: take: Rolling\n"
            "corvelin-app: take: InputLatency\n"
            "corvelin-app: take: InputLatency (10 times so far)\n"
            "corvelin-app: take: InputLatency (100 times so far)\n"
            "corvelin-app: take: InputLatency (1000 times so far)\n"
            "corvelin-app: take: Paused\n"
            "corvelin-app: take: Ended\n"
            "corvelin-app: take: InputLatency (1246 times in all)\n");
  // Thinning the log doesn't thin the count: 1 Rolling + 1246 latencies + 1 Paused + 1 Ended =
  // 1249.
  EXPECT_EQ(h.with([](Editor& e) { return e.record.events_heard; }), 1249u);

  // The next take counts afresh.
  const std::string next = stderr_of([&] {
    h.with([&](Editor& e) { e.record_hear({rec::take_event::InputLatency{rec::Input::mic, {}, {}}}, 1.0); });
  });
  // The plain line, with no count after it, shows that the Ended event above reset the tally; this
  // would otherwise be number 1247.
  EXPECT_EQ(next, "corvelin-app: take: InputLatency\n");
}

// When the end names the package that is already open, the editor takes the new material into that
// project instead of opening another. Nothing was really recorded here, so it finds nothing to
// add, and that must count as success and not as a problem.
TEST(TakeEnd, ATakeIntoTheOpenProjectIsTakenInAndTheEditRoomShows) {
  testing::OpenedEditor opened;
  HeadlessEditor& h = opened.h();
  const auto package = h.with([](Editor& e) { return e.state.open_project()->host->package(); });
  h.with([](Editor& e) {
    e.room = Room::recording;
    e.record.phase = Phase::stopping;
  });
  rec::TakeEnd end;
  // Matching the open project's own path is what selects the take-in.
  end.folder = package;
  const std::string said = stderr_of([&] {
    h.act([&](Editor& e, ui::Context<Editor>& cx) { e.record_ended(end, cx); });
    // At most 100 rounds of 20 ms, about two seconds, so a take-in that hangs fails the test
    // instead of blocking it. The empty act gives the editor a turn to bring the result in;
    // advancing the test clock would not speed up work on real threads.
    for (int i = 0; i < 100 && phase_of(h) != Phase::idle; ++i) {
      std::this_thread::sleep_for(20ms);  // the take-in runs on a real session
      h.act([](Editor&, ui::Context<Editor>&) {});
    }
  });
  EXPECT_EQ(phase_of(h), Phase::idle) << said;
  EXPECT_EQ(h.with([](Editor& e) { return e.room; }), Room::editing);
  EXPECT_TRUE(has(said, "corvelin-app: the open project had nothing new to take in\n")) << said;
  EXPECT_FALSE(problem_of(h)) << said;
  EXPECT_EQ(h.with([](Editor& e) { return e.room_kit.landed; }), "into the project, no kit: nothing applied");
}

// The verbs are pressed in sequence on one take, so each expectation rests on the state the
// earlier presses left: chapter 1, then paused, then chapter 2 while paused, then a pending
// retake.
TEST(TakeVerbs, TheVerbsReachTheRecorderOnlyWhileRolling) {
  HeadlessEditor h;
  auto starts = ready_room(h, all_allowed());
  const auto verb = [&](record_view::RecordVerb v) {
    return stderr_of([&] { h.act([v](Editor& e, ui::Context<Editor>& cx) { e.record_verb(v, cx); }); });
  };
  EXPECT_EQ(verb(record_view::RecordVerb::marker), "") << "no take";
  (void)roll(h);
  // A reference into the vector is fine in this test because no second start follows to move it.
  FakeTake& take = starts->takes[0];
  take.events->send(rec::take_event::Rolling{Time{0}});
  h.advance(60ms);
  // The recorder's clock and the test clock are separate: this one sets the 0:05 in the log lines.
  take.clock->set(Time{Time::per_second * 5});
  (void)take.sent();

  std::string said = verb(record_view::RecordVerb::chapter);  // no script anywhere: the recorder's next chapter
  EXPECT_TRUE(has(said, "corvelin-app: Chapter pressed at 0:05: TakeState { paused: false, chapter: Some(1)")) << said;
  said = verb(record_view::RecordVerb::pause_resume);
  EXPECT_TRUE(has(said, "PauseResume pressed at 0:05: TakeState { paused: true")) << said;
  // The take is paused by the press before, so the marker is refused and a toast tells the person.
  said = verb(record_view::RecordVerb::marker);
  EXPECT_TRUE(has(said, "Marker not taken at 0:05")) << said;
  EXPECT_TRUE(has(said, "corvelin-app: toast: ")) << said;
  // Saved before the paused chapter press, so the comparison after it shows that only the
  // recorder's chapter moved.
  const auto anchor = h.with([](Editor& e) { return e.prompter.take_start_chapter; });
  said = verb(record_view::RecordVerb::chapter);  // paused: the chapter moves, the anchor stays
  EXPECT_TRUE(has(said, "chapter: Some(2)")) << said;
  EXPECT_EQ(h.with([](Editor& e) { return e.prompter.take_start_chapter; }), anchor);
  said = verb(record_view::RecordVerb::retake);
  EXPECT_TRUE(has(said, "retake_pending: true")) << said;
  EXPECT_TRUE(has(said, "the retake rewinds the prompter from 0.0000 to chapter None")) << said;
  EXPECT_FALSE(take.sent().empty());

  // While rolling the Edit room is refused; asking for the Record room again lists nothing.
  h.act([](Editor& e, ui::Context<Editor>& cx) { e.set_room(Room::editing, cx); });
  EXPECT_EQ(h.with([](Editor& e) { return e.room; }), Room::recording);
}

// The panel has one primary button, sent as PanelButton::Record whatever its label says; the phase
// decides what a press does. Idle starts a count, counting cancels it, and stopping shows a
// disabled Record whose press is ignored.
TEST(TakePanel, ThePrimaryButtonFollowsThePhaseAndAPressBeforeTheListingOnlyWaits) {
  HeadlessEditor h;
  h.start();
  h.with([](Editor& e) {
    e.rec_room.listing = true;  // a listing that never lands
    e.room_devices.access = all_allowed();
  });
  h.act([](Editor& e, ui::Context<Editor>& cx) { e.take_panel_press(take_panel::PanelButton::Record, cx); });
  EXPECT_EQ(h.with([](Editor& e) { return e.room; }), Room::recording);
  // The press is remembered rather than dropped: with no listing in yet, the room is shown but no
  // count begins.
  EXPECT_TRUE(h.with([](Editor& e) { return e.waiting_record; }));
  EXPECT_EQ(phase_of(h), Phase::idle);

  HeadlessEditor g;
  (void)ready_room(g, all_allowed());
  const auto model = [&] {
    return g.with([&](Editor& e) { return e.take_panel_model(g.test_app().dispatcher->now()); });
  };
  EXPECT_EQ(model().faces[0].label, "Record");
  g.act([](Editor& e, ui::Context<Editor>& cx) { e.take_panel_press(take_panel::PanelButton::Record, cx); });
  EXPECT_EQ(phase_of(g), Phase::counting);
  EXPECT_EQ(model().faces[0].label, "Cancel");
  g.act([](Editor& e, ui::Context<Editor>& cx) { e.take_panel_press(take_panel::PanelButton::Record, cx); });
  EXPECT_EQ(phase_of(g), Phase::idle);
  g.with([](Editor& e) { e.record.phase = Phase::stopping; });
  EXPECT_EQ(model().faces[0].label, "Record");
  EXPECT_FALSE(model().faces[0].enabled);
  g.act([](Editor& e, ui::Context<Editor>& cx) { e.take_panel_press(take_panel::PanelButton::Record, cx); });
  EXPECT_EQ(phase_of(g), Phase::stopping);
}

// The menu-bar item's Record from the Edit room: the room's listing starts, the press waits for it, and the
// window task presses again once it is in; a press the room refuses says why.
TEST(MenuBarRecord, APressBeforeTheListingIsPressedAgainOnceTheDevicesAreIn) {
  HeadlessEditor g;
  (void)ready_room(g, all_allowed());
  g.act([](Editor& e, ui::Context<Editor>& cx) { e.set_room(Room::editing, cx); });
  g.act([](Editor& e, ui::Context<Editor>& cx) {
    e.menu_bar_record(cx);
    EXPECT_EQ(e.room, Room::recording);
    EXPECT_TRUE(e.waiting_record) << "entering the room lists its devices again";
  });
  // Gives the new listing time to land; the empty act after it lets the window task run and repeat
  // the held press.
  g.advance(250ms);
  g.act([](Editor&, ui::Context<Editor>&) {});
  EXPECT_EQ(phase_of(g), Phase::counting);
  EXPECT_FALSE(g.with([](Editor& e) { return e.waiting_record; }));

  // Nothing picked: the room refuses, and the press says so.
  HeadlessEditor h;
  (void)ready_room(h, all_allowed());
  // The picks are cleared before the menu-bar press, so the refusal comes from the ordinary check
  // and its sentence must reach the log as well as the room.
  h.with([](Editor& e) {
    e.record.choice.camera = session::device_choice::None{};
    e.record.choice.mic = session::device_choice::None{};
  });
  const std::string said = stderr_of([&] {
    h.act([](Editor& e, ui::Context<Editor>& cx) { e.menu_bar_record(cx); });
    h.advance(250ms);
    h.act([](Editor&, ui::Context<Editor>&) {});
  });
  EXPECT_EQ(phase_of(h), Phase::idle);
  // An ASSERT because the next line dereferences the problem.
  ASSERT_TRUE(problem_of(h));
  EXPECT_TRUE(has(said, "corvelin-app: menu bar: Record refused: " + *problem_of(h) + "\n")) << said;
}

// Each interrupted sitting becomes one offer that keeps its position in the found list as its
// index, and a fresh recovery view starts neither busy, failed nor confirming.
TEST(Recovery, OffersCountWhatComesAfterThem) {
  std::vector<rec::InterruptedSitting> found(3);
  found[0].started_at = Date{700'000'000};
  const record::RecoveryUi ui = record::RecoveryUi::of("/library/Talk.scrivala", found);
  ASSERT_EQ(ui.offers.size(), 3u);
  EXPECT_EQ(ui.offers[0].index, 0u);
  EXPECT_EQ(ui.offers[2].index, 2u);
  // The start time is shifted by a fixed number of seconds before the zone is looked up:
  // 700,000,000 + 978,307,200 = 1,678,307,200. Asking for the offset at that moment, not at the
  // present one, keeps the result right across daylight-saving changes.
  EXPECT_EQ(ui.offers[0].zone, record::zone_offset_at(700'000'000.0 + 978'307'200.0));
  EXPECT_FALSE(ui.busy || ui.error || ui.confirming);
}

}  // namespace take_road
}  // namespace corvelin::app::editor
