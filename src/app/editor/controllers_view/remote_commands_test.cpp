// What the editor does with remote commands: one table of (prompter, script, reported state, speed, command) to
// (reply, messages the helper was sent, speed kept), then the pedals' clutch, the script announcement, the notes
// ring, a minted token, the state record between takes and a command sent over a real socket.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app/controllers/admission.h"
#include "app/controllers/annotation.h"
#include "app/controllers/testing/raw_peer.h"
#include "app/editor/testing/controllers_editor.h"
#include "app/library/settings.h"

namespace corvelin::app::editor::remote_commands_tests {
namespace {

namespace cs = controllers::server;
using corvelin::prompter::ManualScroll;
using corvelin::prompter::PrompterState;
using corvelin::prompter::ToPrompter;
using editor::testing::ControllersEditor;
using editor::testing::kShort;
using editor::testing::kTalk;

// Builds a reported state with just the fields these tests need. Progress follows the offset: 120
// gives 0.3 and 0 gives 0, so an offset of 0 stands for a script still at its top.
PrompterState reading(bool playing, std::optional<std::int64_t> chapter, double offset,
                      std::optional<std::int64_t> countdown = std::nullopt) {
  PrompterState s;
  s.is_playing = playing;
  s.chapter = chapter;
  s.offset = offset;
  s.progress = offset > 0 ? 0.3 : 0;
  s.countdown = countdown;
  return s;
}

const PrompterState kPlaying = reading(true, 1, 120);
const PrompterState kPaused = reading(false, 1, 120);
// There is no chapter here, and prev_chapter is answered "no chapter -1": a missing chapter counts
// as 0 when a step is worked out.
const PrompterState kAtTop = reading(false, std::nullopt, 0);
// A count-down runs while is_playing is still false. toggle_play has to look at the countdown as
// well and answer "pause", or a press during the count would ask for play a second time.
const PrompterState kCounting = reading(false, std::nullopt, 0, 2);

using Sent = std::vector<ToPrompter>;

// Adds nothing to the shared fixture; TEST_F takes the suite's name from the class, so this gives
// the tests a name of their own.
class RemoteCommands : public ControllersEditor {};

// One editor serves the whole table, so every pass sets the prompter, script, state, speed and
// clutch before it sends its command. A refused command still has to be answered, counted and
// leave the speed as it was.
TEST_F(RemoteCommands, EachCommandRunsThroughTheEditorAndIsAnsweredWithOneReply) {
  struct Case {
    // In rows where the prompter is off, the messages to the helper are neither drained nor
    // compared; the reply and the speed are what such a row checks.
    bool on;
    std::optional<format::Uuid> script;
    // Empty means that the helper has reported nothing yet; toggle_play then answers "play".
    std::optional<PrompterState> state;
    double speed;
    std::string command;
    std::string reply;
    Sent sent;
    double speed_after;
  };
  // Speeds stay between 0.25 and 10, and the helper is sent 60 times the factor. From 9.9,
  // speed_up passes the top, is held at 10 and goes out as 600; from 0.3, speed_down falls below
  // the floor, is held at 0.25 and goes out as 15. set_speed to 1.0 at speed 1 changes nothing, so
  // no message is sent. Chapters count from 0: kTalk takes 0 and 2 but not 3.
  const std::vector<Case> cases = {
      {false, kTalk, {}, 1, R"({"command":"toggle_play"})", "the prompter is off", {}, 1},
      {true, std::nullopt, {}, 1, R"({"command":"toggle_play"})", "no script", {}, 1},
      {true, kTalk, {}, 1, R"({"command":"toggle_play"})", "play", {{ToPrompter::Play{}}}, 1},
      {true, kTalk, kPlaying, 1, R"({"command":"toggle_play"})", "pause", {{ToPrompter::Pause{}}}, 1},
      {true, kTalk, kCounting, 1, R"({"command":"toggle_play"})", "pause", {{ToPrompter::Pause{}}}, 1},
      {true, kTalk, kPaused, 1, R"({"command":"toggle_play"})", "play", {{ToPrompter::Play{}}}, 1},
      {true, kTalk, kAtTop, 1, R"({"command":"toggle_play"})", "play", {{ToPrompter::Play{}}}, 1},
      {true, kTalk, kPaused, 1, R"({"command":"next_chapter"})", "chapter 2", {{ToPrompter::Chapter{2}}}, 1},
      {true, kTalk, kAtTop, 1, R"({"command":"prev_chapter"})", "no chapter -1", {}, 1},
      {true,
       kTalk,
       kPlaying,
       1,
       R"({"command":"jump_chapter","amount":0})",
       "chapter 0",
       {{ToPrompter::Chapter{0}}},
       1},
      {true, kTalk, kPlaying, 1, R"({"command":"jump_chapter","amount":3})", "no chapter 3", {}, 1},
      {true, kTalk, kPlaying, 1, R"({"command":"jump_chapter","amount":2.5})", "state", {}, 1},
      {true, std::nullopt, kPlaying, 1, R"({"command":"next_chapter"})", "no script", {}, 1},
      {false, kTalk, {}, 1, R"({"command":"next_chapter"})", "the prompter is off", {}, 1},
      {true, kTalk, {}, 9.9, R"({"command":"speed_up"})", "speed 10.00x", {{ToPrompter::Speed{600}}}, 10},
      {true, kTalk, {}, 0.3, R"({"command":"speed_down"})", "speed 0.25x", {{ToPrompter::Speed{15}}}, 0.25},
      {true, kTalk, {}, 1, R"({"command":"speed_up","amount":0.5})", "speed 1.50x", {{ToPrompter::Speed{90}}}, 1.5},
      {true, kTalk, {}, 1, R"({"command":"set_speed","speed":1.0})", "speed 1.00x", {}, 1},
      {true, kTalk, {}, 1, R"({"command":"set_speed","speed":-4})", "speed 0.25x", {{ToPrompter::Speed{15}}}, 0.25},
      {true, kTalk, {}, 1, R"({"command":"speed_up","amount":1e308})", "speed 10.00x", {{ToPrompter::Speed{600}}}, 10},
      {true, kTalk, {}, 2, R"({"command":"set_speed"})", "state", {}, 2},
      {true, kTalk, kPlaying, 1, R"({"command":"reset"})", "reset", {{ToPrompter::Reset{}}}, 1},
      {false, kTalk, {}, 1, R"({"command":"reset"})", "the prompter is off", {}, 1},
      {true,
       kTalk,
       {},
       1,
       R"({"command":"pedal_down","pedal":"left"})",
       "scroll up",
       {{ToPrompter::Manual{ManualScroll::up}}},
       1},
      {true,
       kTalk,
       {},
       1,
       R"({"command":"pedal_down","pedal":"right"})",
       "scroll down",
       {{ToPrompter::Manual{ManualScroll::down}}},
       1},
      {true, kTalk, {}, 1, R"({"command":"pedal_up","pedal":"left"})", "scroll stop", {{ToPrompter::Manual{}}}, 1},
      {true, kTalk, {}, 1, R"({"command":"pedal_down","pedal":"middle"})", "unknown pedal middle: state", {}, 1},
      {true, kTalk, {}, 1, R"({"command":"pedal_up","pedal":"center"})", "nothing", {}, 1},
      {true, kTalk, {}, 1, R"({"command":""})", "unknown : state", {}, 1},
      {true, kTalk, {}, 1, R"({"command":"fly"})", "unknown fly: state", {}, 1},
      {true, kTalk, {}, 1, R"({"command":"sync"})", "state", {}, 1},
      {true, kTalk, {}, 1, R"({"command":"arm_mode","mode":"home"})", "refused not_a_state_mode", {}, 1},
      {true, kTalk, {}, 1, R"({"command":"open_place","mode":"recorder"})", "refused not_a_place_mode", {}, 1},
      {true, kTalk, {}, 1, R"({"command":"arm_mode"})", "refused unknown_mode", {}, 1},
      {true, kTalk, {}, 1, R"({"command":"arm_mode","mode":"teleprompter"})", "the prompter is on already", {}, 1},
      {true, kTalk, {}, 1, R"({"command":"open_place","mode":"home"})", "home has no place here", {}, 1},
      {true, kTalk, {}, 1, R"({"command":"add_marker"})", "not rolling", {}, 1},
      {true, kTalk, {}, 1, R"({"command":"record_stop"})", "stop (Idle)", {}, 1},
      {true,
       kTalk,
       {},
       1,
       R"({"command":"load_script","scriptId":"33333333-0000-4000-8000-000000000003"})",
       "no script 33333333-0000-4000-8000-000000000003",
       {},
       1},
      {true, kTalk, {}, 1, R"({"command":"request_script_list"})", "script list (2)", {}, 1},
      {true, kTalk, {}, 1, R"({"command":"annotation_stop"})", "not the annotating peer", {}, 1},
  };
  // Runs across the rows and is never reset, because commands_done belongs to the one editor they
  // share.
  std::uint64_t done = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    prompter(c.on);
    choose(c.script);
    // The clutch is emptied so that an earlier row cannot decide a later one: the row that
    // releases the center pedal expects "nothing", which holds only if no press is remembered.
    h.with([&](Editor& e) {
      e.prompter.room.state = c.state;
      e.prompter.settings.speed = c.speed;
      e.controllers.clutch = {};
    });
    // Drops what opening the prompter and choosing the script may have sent, so that the
    // comparison below sees the messages of this command alone.
    if (c.on) (void)sent();
    EXPECT_EQ(command(c.command), c.reply);
    if (c.on) {
      EXPECT_EQ(sent(), c.sent);
    }
    EXPECT_EQ(h.with([](Editor& e) { return e.prompter.settings.speed; }), c.speed_after);
    // A changed speed is saved at once.
    if (c.speed_after != c.speed) {
      // Loads the settings afresh instead of asking the editor, so a speed changed only in memory
      // fails here. A missing value reads as 1, which no row that gets this far expects (they
      // expect 10, 0.25 or 1.5), so the fallback cannot hide a save that did not happen.
      EXPECT_EQ(Settings::load(h.support(), *h.surroundings().secrets).prompterSpeed.value_or(1), c.speed_after);
    }
    EXPECT_EQ(h.with([](Editor& e) { return e.controllers.commands_done; }), ++done);
  }
}

// The test puts in one reported state, at the top, and no other. The second toggle can answer
// "pause" only because the first left a count-down in the editor's own state, and the third
// answers "play" because the pause took it out again.
TEST_F(RemoteCommands, PlayFromTheTopCountsDownAndAPauseClearsTheCountDown) {
  prompter(true);
  choose(kTalk);
  h.with([](Editor& e) { e.prompter.room.state = kAtTop; });
  EXPECT_EQ(command(R"({"command":"toggle_play"})"), "play");
  const cs::ControllerServer& s = server();
  // Copies the published record while holding its mutex, since the server shares it; the
  // expectations then work on the copy with the lock released.
  const auto published = [&] {
    std::lock_guard lock(s.shared->state.mutex);
    return *s.shared->state.value;
  };
  // The count starts at 3 and is_playing stays false while it runs, so a remote can tell counting
  // from playing.
  EXPECT_EQ(published().countdown_value, 3);
  EXPECT_FALSE(published().is_playing);
  EXPECT_EQ(command(R"({"command":"toggle_play"})"), "pause");
  EXPECT_EQ(published().countdown_value, std::nullopt);
  EXPECT_EQ(command(R"({"command":"toggle_play"})"), "play");
}

// The press remembers in paused_by_pedal that it was the one to pause, and the release plays again
// only on that memory. A release with nothing remembered must leave the prompter alone.
TEST_F(RemoteCommands, TheMiddlePedalPausesWhileHeldOnlyWhatItPaused) {
  prompter(true);
  choose(kTalk);
  h.with([](Editor& e) { e.prompter.room.state = kPlaying; });
  (void)sent();
  EXPECT_EQ(command(R"({"command":"pedal_down","pedal":"center"})"), "clutch: pause");
  EXPECT_TRUE(h.with([](Editor& e) { return e.controllers.clutch.paused_by_pedal; }));
  EXPECT_EQ(command(R"({"command":"pedal_up","pedal":"center"})"), "clutch: play");
  // Read once after both commands, so this checks the order as well: the pause goes out before the
  // play.
  EXPECT_EQ(sent(), (Sent{{ToPrompter::Pause{}}, {ToPrompter::Play{}}}));
  // The first release used up the memory of the press, so a repeated release does not send a
  // second play.
  EXPECT_EQ(command(R"({"command":"pedal_up","pedal":"center"})"), "nothing");
  // Not playing: the press plays and the release leaves it alone.
  h.with([](Editor& e) { e.prompter.room.state = kPaused; });
  EXPECT_EQ(command(R"({"command":"pedal_down","pedal":"center"})"), "clutch: play");
  EXPECT_EQ(command(R"({"command":"pedal_up","pedal":"center"})"), "nothing");
}

// Keeps the messages of one wire type, in the order they came. It takes the list by value because
// matching texts are moved out of it.
std::vector<std::string> of_type(std::vector<std::string> texts, std::string_view type) {
  std::vector<std::string> out;
  for (std::string& text : texts)
    if (controllers::wire::message_type(text) == type) out.push_back(std::move(text));
  return out;
}

// Publishing happens often and a choice seldom, so the announcement must follow the choice. Every
// call of texts() hands over what came since the last one, which is why each count below stands
// for one step of the test and not for a running total.
TEST_F(RemoteCommands, AScriptIsAnnouncedOncePerChoice) {
  cs::testing::Remote deck = remote();
  (void)deck.texts();
  choose(kTalk);
  h.with([](Editor& e) { e.controllers_publish(false); });
  h.with([](Editor& e) { e.controllers_publish(true); });
  EXPECT_EQ(of_type(deck.texts(), "script_loaded").size(), 1u);

  // Doubled braces are fmt's way to write a literal brace; the command that goes out has single
  // ones.
  EXPECT_EQ(command(fmt::format(R"({{"command":"load_script","scriptId":"{}"}})", kShort.text())),
            "loaded " + kShort.text());
  EXPECT_EQ(of_type(deck.texts(), "script_loaded").size(), 1u);
  // Loading from a remote does the same as choosing in the editor: the script is kept in the
  // settings, and the line below checks that a sync is asked for too.
  EXPECT_EQ(h.with([](Editor& e) { return e.settings.recordScript; }), kShort.text());
  EXPECT_TRUE(h.with([](Editor& e) { return e.script_sync_wanted; }));

  // No script: nothing is said, and choosing the first again announces it again.
  choose(std::nullopt);
  // Publishes with no script chosen, between two choices of kShort. kShort was also the last
  // script announced, so the count of 1 below shows that the empty choice makes it new again.
  h.with([](Editor& e) { e.controllers_publish(false); });
  choose(kShort);
  h.with([](Editor& e) { e.controllers_publish(false); });
  EXPECT_EQ(of_type(deck.texts(), "script_loaded").size(), 1u);
  // The script list goes to the asking remote only.
  cs::testing::Remote other = remote();
  (void)other.texts();
  // The second argument is the client the command comes from, which decides who gets the list; the
  // 2 in the reply is the number of scripts.
  EXPECT_EQ(command(R"({"command":"request_script_list"})", deck.id), "script list (2)");
  EXPECT_EQ(of_type(deck.texts(), "script_list").size(), 1u);
  EXPECT_EQ(of_type(other.texts(), "script_list").size(), 0u);
}

TEST_F(RemoteCommands, TheStateHasNoRecordingBetweenTakesAndArmsByRoomAndPrompter) {
  // Publishes first and takes the lock afterwards, then returns a copy, so that each row reads a
  // record made from the room and phase it has just set.
  const auto published = [&] {
    h.with([](Editor& e) { e.controllers_publish(false); });
    std::lock_guard lock(server().shared->state.mutex);
    return *server().shared->state.value;
  };
  // Room and prompter decide the armed modes, the phase alone decides whether there is a
  // recording. Counting does not count as one yet; starting does.
  struct Case {
    Room room;
    record::Phase phase;
    bool prompter_on;
    // Compared as a list, so order matters: teleprompter comes before recorder.
    std::vector<std::string> armed;
    bool recording;
  };
  const std::vector<Case> cases = {
      {Room::recording, record::Phase::idle, false, {"recorder"}, false},
      {Room::editing, record::Phase::idle, false, {}, false},
      {Room::editing, record::Phase::counting, true, {"teleprompter"}, false},
      {Room::recording, record::Phase::starting, true, {"teleprompter", "recorder"}, true},
  };
  for (const Case& c : cases) {
    prompter(c.prompter_on);
    h.with([&](Editor& e) {
      e.room = c.room;
      e.record.phase = c.phase;
    });
    const controllers::wire::StateData state = published();
    EXPECT_EQ(state.armed_modes, c.armed);
    // The four recording fields come and go together; a remote must not see an elapsed time
    // without a take.
    EXPECT_EQ(state.is_recording.has_value(), c.recording);
    EXPECT_EQ(state.current_take.has_value(), c.recording);
    EXPECT_EQ(state.recording_elapsed.has_value(), c.recording);
    EXPECT_EQ(state.is_recording_paused.has_value(), c.recording);
    if (c.recording) {
      EXPECT_EQ(state.current_take, 1);  // no recorder yet
    }
  }
  // The last row set the phase to starting by hand with no take behind it, so it is put back
  // before the fixture ends.
  h.with([](Editor& e) { e.record.phase = record::Phase::idle; });
}

// Five notes and a token go through a single tick. The oldest note falls out, and the token may
// turn up in the key store but not in the log or the settings file.
TEST_F(RemoteCommands, NotesKeepTheNewestFourAndAMintedTokenGoesToTheKeyStoreOnly) {
  for (int i = 1; i <= 5; ++i) queue({cs::ServerEvent::Note{fmt::format("note {}", i)}});
  queue({cs::ServerEvent::TokenMinted{"0123456789abcdef0123456789abcdef"}});
  ::testing::internal::CaptureStderr();
  tick();
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(h.with([](Editor& e) { return e.controllers.notes; }),
            (std::vector<std::string>{"note 2", "note 3", "note 4", "note 5"}));
  // Looks for the first 16 characters; the token is that half twice over, so a log line with only
  // part of it fails too.
  EXPECT_EQ(said.find("0123456789abcdef"), std::string::npos) << said;
  EXPECT_EQ(h.surroundings().secrets->secret(kRemoteAccessTokenItem), "0123456789abcdef0123456789abcdef");
  std::ifstream in(h.settings_file());
  const std::string file(std::istreambuf_iterator<char>(in), {});
  EXPECT_EQ(file.find("0123456789abcdef"), std::string::npos) << file;
  // The dump may say that a token is set, without its value.
  EXPECT_NE(h.with([](Editor& e) { return e.controllers_dump(); }).find(" token set "), std::string::npos);
}

// Puts 2,100 events into one tick: 100 commands, then 1,000 joins each followed by its leave. A
// hundred steps of 0.01 take the speed from 1 to 2.00x, so a lost command would show in the last
// reply as well as in the count.
TEST_F(RemoteCommands, ABatchOfEventsOrJoinsAndLeavesNeverLosesAReply) {
  for (int i = 0; i < 100; ++i) {
    controllers::wire::Command step;
    step.command = "speed_up";
    step.amount = 0.01;
    queue({cs::ServerEvent::Command{1, step}});
  }
  for (std::uint64_t i = 0; i < 1'000; ++i) {
    queue({cs::ServerEvent::Joined{i}});
    queue({cs::ServerEvent::Left{i}});
  }
  ::testing::internal::CaptureStderr();
  tick();
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(h.with([](Editor& e) { return e.controllers.commands_done; }), 100u);
  EXPECT_NE(said.find("corvelin-app: controllers: speed_up → speed 2.00x\n"), std::string::npos);
  // Client 999 is the last to leave, so its line shows that the batch was worked through to the
  // end.
  EXPECT_NE(said.find("corvelin-app: controllers: Left { client: 999 } (client 999)\n"), std::string::npos);
}

// Goes through the real port and handshake, where the other tests hand their events to the editor
// directly.
TEST_F(RemoteCommands, ACommandOverTheSocketIsHandledAndLogged) {
  cs::testing::RawPeer peer(h.with([](Editor& e) { return e.controllers.port; }));
  ASSERT_TRUE(peer.connected());
  // 101 is the HTTP status that switches the connection to a WebSocket; without it the text below
  // would have no one to read it.
  ASSERT_NE(peer.handshake().find("101"), std::string::npos);
  ASSERT_TRUE(peer.send_text(R"({"command":"speed_up"})"));
  // The server's reader queues the command and rings the doorbell, as the wake-up task waits for.
  for (int i = 0; i < 50 && h.with([](Editor& e) { return e.controllers.commands_done; }) == 0; ++i) {
    (void)server().shared->doorbell->wait(0.1);
    // Ticks after every wait, whether the doorbell rang or the wait ran out. The loop ends with
    // the first command counted, and after 50 rounds at the latest, so a lost command fails the
    // test instead of hanging it.
    tick();
  }
  // A speed_up without an amount adds 0.25, so 1 becomes 1.25.
  EXPECT_EQ(h.with([](Editor& e) { return e.controllers.last_line; }), "speed_up → speed 1.25x");
  EXPECT_NE(h.with([](Editor& e) { return e.controllers_dump(); }).find(":loopback:in]"), std::string::npos);
}

// The phase is set by hand, so no recorder stands behind the rolling rows. That explains the two
// marker replies: in starting the phase itself refuses with "not rolling", while in rolling the
// phase lets it through and the marker is then "not taken".
TEST_F(RemoteCommands, DuringATakeTheRoomStaysAndOnlyARollingTakeTakesMarkers) {
  struct Case {
    record::Phase phase;
    Room room;
    std::string command;
    std::string reply;
  };
  const std::vector<Case> cases = {
      {record::Phase::rolling, Room::recording, R"({"command":"record_start"})", "not idle (Rolling)"},
      {record::Phase::counting, Room::recording, R"({"command":"record_start"})", "not idle (Counting)"},
      {record::Phase::rolling, Room::recording, R"({"command":"add_marker"})", "marker not taken"},
      {record::Phase::starting, Room::recording, R"({"command":"add_marker","name":"Intro"})", "not rolling"},
      {record::Phase::rolling, Room::recording, R"({"command":"open_place","mode":"editor"})", "the Editing room"},
      {record::Phase::rolling, Room::recording, R"({"command":"disarm_mode","mode":"recorder"})",
       "refused: a take is on"},
      {record::Phase::idle, Room::recording, R"({"command":"disarm_mode","mode":"recorder"})", "the Editing room"},
      {record::Phase::idle, Room::editing, R"({"command":"open_place","mode":"writer"})", "the Recording room"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    h.with([&](Editor& e) {
      e.room = c.room;
      e.record.phase = c.phase;
    });
    EXPECT_EQ(command(c.command), c.reply);
    const Room after = h.with([](Editor& e) { return e.room; });
    // While a take is on, the room must be the one the row began with, even where the reply names
    // another: open_place for the editor answers "the Editing room" and the room stays Recording.
    // Idle rows may move it.
    if (c.phase != record::Phase::idle) {
      EXPECT_EQ(after, c.room);
    }
    h.with([](Editor& e) { e.record.phase = record::Phase::idle; });
  }
  // The last row began in the Editing room with no take, so this proves that the idle command
  // really changed the room.
  EXPECT_EQ(h.with([](Editor& e) { return e.room; }), Room::recording);
}

// A panel that always shows and a capture that never sends a picture: the host's session without a display.
struct ShowingPanel final : corvelin::record::feedback::OverlayPanel {
  // Hands back the screen it was asked for, so a test can read which one was chosen. The test's
  // screens are 4 and 5; a 1 would mean that no screen was named.
  std::optional<Shown> show(std::optional<std::uint32_t> display) override { return Shown{display.value_or(1), 900}; }
  void hide() override {}
  void update(const corvelin::record::feedback::AnnotationSnapshot&) override {}
};

struct SilentCapture final : corvelin::record::feedback::PreviewCapture {
  struct Run final : corvelin::record::feedback::PreviewRun {
    void stop() override {}
  };
  bool permitted() override { return true; }
  // Succeeds without calling either callback, which is why the parameters have no names.
  Result<std::unique_ptr<corvelin::record::feedback::PreviewRun>, corvelin::record::feedback::PreviewError> start(
      std::uint32_t, const std::vector<std::uint32_t>&, corvelin::record::feedback::OnEncodedPreview,
      corvelin::record::feedback::OnPreviewFailure) override {
    return std::unique_ptr<corvelin::record::feedback::PreviewRun>(std::make_unique<Run>());
  }
};

// Client 7 draws and client 8 does not, so 8 can neither stop the drawing by command nor end it by
// leaving.
TEST_F(RemoteCommands, OnlyTheDrawingRemoteLeavingEndsTheDrawing) {
  h.with([](Editor& e) {
    e.controllers.host = std::make_shared<controllers::annotation::AnnotationHost>(
        std::make_unique<ShowingPanel>(), std::make_shared<SilentCapture>(),
        controllers::annotation::server_outbox(cs::ServerHandle(e.controllers.server->shared)));
    // Both screen readers are replaced, so no display is needed. The main screen is 5, second in
    // the list, so a shown screen of 5 means the main one was picked and not simply the first.
    e.controllers.read_screens = [] { return std::vector<controllers::DrawScreen>{{4, "Side"}, {5, "Front"}}; };
    e.controllers.main_screen = [] { return std::optional<std::uint32_t>(5); };
  });
  EXPECT_EQ(command(R"({"command":"annotation_start"})", 7), "started");
  const auto drawing = [&] { return h.with([](Editor& e) { return e.controllers.host->connection(); }); };
  EXPECT_EQ(drawing(), 7u);
  EXPECT_EQ(h.with([](Editor& e) { return e.controllers.host->overlay.shown_screen; }), 5u);
  EXPECT_EQ(h.with([](Editor& e) { return e.controllers.screens.size(); }), 2u);
  EXPECT_EQ(command(R"({"command":"annotation_stop"})", 8), "not the annotating peer");
  queue({cs::ServerEvent::Left{8}});
  tick();
  EXPECT_EQ(drawing(), 7u);
  queue({cs::ServerEvent::Left{7}});
  tick();
  EXPECT_EQ(drawing(), std::nullopt);
  // With the host gone the command must still get a reply.
  h.with([](Editor& e) { e.controllers.host.reset(); });
  EXPECT_EQ(command(R"({"command":"annotation_start"})", 7), "no annotation host");
}

}  // namespace
}  // namespace corvelin::app::editor::remote_commands_tests
