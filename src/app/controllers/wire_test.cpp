/*
 * Checks both directions of the remote protocol as text: what a received message is decided to
 * mean, and the exact bytes written back. Incoming commands run through a table of message and
 * expected result, using small helpers that build the results. Admission requests, message types
 * and slugs are decoded directly. Outgoing messages are compared with whole JSON strings, so a
 * change in key order, number form or escaping fails a test. The state tests start from one shared
 * sample, and each takes its own fresh copy.
 */
#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "app/controllers/wire_commands.h"
#include "app/controllers/wire_messages.h"
#include "format/script/script.h"
#include "record/feedback/annotation_messages.h"

namespace corvelin::app::controllers::wire {
namespace {

using PA = PrompterAction;
using RA = RecordAction;
using CR = CommandResult;

// This and the next four helpers wrap a value in the CommandResult case that carries it, so a
// table row shows only the part that differs.
CR prompter(PrompterAction action) { return {CR::Devovoru{std::move(action)}}; }
CR record(RecordAction action) { return {CR::Record{std::move(action)}}; }
CR mode(ModeRemoteCommand command) { return {CR::Mode{std::move(command)}}; }
CR refused(ModeRefusal reason) { return {CR::ModeRefused{reason}}; }
CR unknown(std::string text) { return {CR::Unknown{std::move(text)}}; }
// The result expected both for plain requests for the state and for known commands whose argument
// is missing or out of range.
const CR kState{CR::State{}};

// What the editor is asked to do for a message from an admitted remote; none when it is ignored.
std::optional<CR> classify(std::string_view text) {
  // Two stages can turn a message down differently. A message that does not decode gives none,
  // while one that decodes but has an unknown name or an unusable argument still gets a result. So
  // a command of 7 is ignored, but an empty command string comes back as unknown.
  const std::optional<Command> command = Command::decode(text);
  if (!command) return std::nullopt;
  return handle_command(*command);
}

// Separates three outcomes for bad input: a wrong JSON type drops the whole message, an unusable
// value falls back to the state, and an unknown word is reported back. A remote gets a different
// reaction in each case, so moving an input from one group to another changes the protocol.
TEST(WireCommands, ClassifiesEveryCommandAndFallsBackOnBadArguments) {
  // The text is only a view, which is enough because the rows point at string literals that
  // outlive the table.
  struct Case {
    std::string_view text;
    std::optional<CR> expected;
  };
  // Some rows sit on an edge. For chapter jumps 999999999 is the last number accepted and 1e9 the
  // first refused, and 1e300 fits no built-in integer, so the range has to be checked before
  // converting. For speeds the sign comes from the command: speed_down with 0.5 gives a change of
  // -0.5. The second load_script id is one digit short, so it is no UUID.
  const Case cases[] = {
      {R"({"command":"toggle_play"})", prompter({PA::TogglePlay{}})},
      {R"({"command":"next_chapter"})", prompter({PA::NextChapter{}})},
      {R"({"command":"prev_chapter"})", prompter({PA::PrevChapter{}})},
      {R"({"command":"reset"})", prompter({PA::Reset{}})},
      // Speeds: a step of 0.25 unless an amount is given; set_speed reads "speed" only.
      {R"({"command":"speed_up"})", prompter({PA::SpeedBy{0.25}})},
      {R"({"command":"speed_up","amount":1})", prompter({PA::SpeedBy{1}})},
      {R"({"command":"speed_down"})", prompter({PA::SpeedBy{-0.25}})},
      {R"({"command":"speed_down","amount":0.5})", prompter({PA::SpeedBy{-0.5}})},
      {R"({"command":"set_speed","speed":1.75})", prompter({PA::SetSpeed{1.75}})},
      {R"({"command":"set_speed"})", kState},
      {R"({"command":"set_speed","amount":2})", kState},
      // Chapter jumps: whole numbers from 0 below a billion.
      {R"({"command":"jump_chapter","amount":2})", prompter({PA::JumpChapter{2}})},
      {R"({"command":"jump_chapter","amount":0})", prompter({PA::JumpChapter{0}})},
      {R"({"command":"jump_chapter","amount":999999999})", prompter({PA::JumpChapter{999'999'999}})},
      {R"({"command":"jump_chapter","amount":2.5})", kState},
      {R"({"command":"jump_chapter","amount":-1})", kState},
      {R"({"command":"jump_chapter","amount":1e9})", kState},
      {R"({"command":"jump_chapter","amount":1e300})", kState},
      {R"({"command":"jump_chapter"})", kState},
      // Pedals: exact words; anything else names the word it got.
      {R"({"command":"pedal_down","pedal":"left"})", prompter({PA::PedalDown{Pedal::left}})},
      {R"({"command":"pedal_up","pedal":"right"})", prompter({PA::PedalUp{Pedal::right}})},
      {R"({"command":"pedal_up","pedal":"center"})", prompter({PA::PedalUp{Pedal::center}})},
      {R"({"command":"pedal_down","pedal":"LEFT"})", unknown("pedal LEFT")},
      {R"({"command":"pedal_down"})", unknown("pedal ")},
      // Scripts: a UUID in either case, kept in upper case.
      {R"({"command":"load_script","scriptId":"0a1b2c3d-4e5f-6789-abcd-ef0123456789"})",
       CR{CR::LoadScript{"0A1B2C3D-4E5F-6789-ABCD-EF0123456789"}}},
      {R"({"command":"load_script","scriptId":"0a1b2c3d-4e5f-6789-abcd-ef012345678"})", kState},
      {R"({"command":"load_script"})", kState},
      {R"({"command":"request_script_list"})", CR{CR::ScriptList{}}},
      {R"({"command":"sync"})", kState},
      {R"({"command":"get_state"})", kState},
      // Recording.
      {R"({"command":"record_start"})", record({RA::Start{}})},
      {R"({"command":"record_stop"})", record({RA::Stop{}})},
      {R"({"command":"record_pause_toggle"})", record({RA::PauseToggle{}})},
      {R"({"command":"retake"})", record({RA::Retake{}})},
      {R"({"command":"add_marker","name":"intro"})", record({RA::Marker{"intro"}})},
      {R"({"command":"add_marker"})", record({RA::Marker{std::nullopt}})},
      // Modes: teleprompter and recorder are armed, home, writer and editor opened; slugs are exact.
      {R"({"command":"arm_mode","mode":"teleprompter"})", mode({ModeRemoteCommand::Arm{AppMode::teleprompter}})},
      {R"({"command":"disarm_mode","mode":"recorder"})", mode({ModeRemoteCommand::Disarm{AppMode::recorder}})},
      {R"({"command":"open_place","mode":"writer"})", mode({ModeRemoteCommand::Open{AppMode::writer}})},
      {R"({"command":"arm_mode","mode":"editor"})", refused(ModeRefusal::not_a_state_mode)},
      {R"({"command":"open_place","mode":"recorder"})", refused(ModeRefusal::not_a_place_mode)},
      {R"({"command":"arm_mode","mode":"TELEPROMPTER"})", refused(ModeRefusal::unknown_mode)},
      {R"({"command":"open_place"})", refused(ModeRefusal::unknown_mode)},
      // The annotation host's commands carry their names.
      {R"({"command":"annotation_start"})", CR{CR::Annotation{"annotation_start"}}},
      {R"({"command":"annotation_pause_preview"})", CR{CR::Annotation{"annotation_pause_preview"}}},
      // Unknown names, in any case but the table's.
      {R"({"command":"Toggle_Play"})", unknown("Toggle_Play")},
      {R"({"command":""})", unknown("")},
      // Ignored: not an object, no command, keys of the wrong type.
      {R"(["toggle_play"])", std::nullopt},
      {R"("toggle_play")", std::nullopt},
      {R"({"type":"state"})", std::nullopt},
      {R"({"command":7})", std::nullopt},
      {R"({"command":"speed_up","amount":"1"})", std::nullopt},
      {R"({"command":"pedal_down","pedal":1})", std::nullopt},
      {R"({"command":"toggle_play")", std::nullopt},
      {"", std::nullopt},
  };
  // EXPECT rather than ASSERT lets the remaining rows run after a failure, and the streamed text
  // tells which row failed.
  for (const Case& c : cases) EXPECT_EQ(classify(c.text), c.expected) << c.text;
}

// Covers the decoders that work apart from the command table: admission requests and the lookup of
// a message's type.
TEST(WireCommands, AdmissionRequestsAndMessageTypes) {
  // The members are command, token and code, in that order. The extra parentheses keep the macro
  // from splitting the braced list at its commas.
  EXPECT_EQ(AuthMessage::decode(R"({"command":"auth","token":"abc"})"), (AuthMessage{"auth", "abc", std::nullopt}));
  // An unknown key such as "extra" does not spoil the request. The code stays a string, which
  // keeps the leading zero of 012345.
  EXPECT_EQ(AuthMessage::decode(R"({"command":"pair","code":"012345","extra":1})"),
            (AuthMessage{"pair", std::nullopt, "012345"}));
  // A code sent as a number is refused, not converted: as a number it could not show a leading
  // zero.
  EXPECT_EQ(AuthMessage::decode(R"({"command":"pair","code":12345})"), std::nullopt);
  // A token alone is not enough; without a command the request is refused.
  EXPECT_EQ(AuthMessage::decode(R"({"token":"abc"})"), std::nullopt);
  EXPECT_EQ(AuthMessage::decode("null"), std::nullopt);

  // Only a string under "type" in a top-level object counts. A number there, an object inside an
  // array and cut-off JSON all give none.
  EXPECT_EQ(message_type(R"({"type":"annotation_delta","data":{}})"), "annotation_delta");
  EXPECT_EQ(message_type(R"({"type":3})"), std::nullopt);
  EXPECT_EQ(message_type(R"([{"type":"state"}])"), std::nullopt);
  EXPECT_EQ(message_type("{"), std::nullopt);

  // An annotation message that isn't a valid one is ignored rather than read as a command: its type routes it to
  // the annotation decoder, which refuses it.
  const std::string_view broken = R"({"type":"annotation_snapshot","command":"toggle_play"})";
  EXPECT_EQ(message_type(broken), "annotation_snapshot");
  // The type was found above, yet the decoder still refuses the message, so having a type does not
  // mean the rest is valid.
  EXPECT_FALSE(record::feedback::AnnotationSnapshotMessage::decode(broken).has_value());
}

// Looking up a word is exact in case and spelling, and a miss gives none instead of a default.
TEST(WireCommands, SlugsAndArmedModesInTheirFixedOrder) {
  EXPECT_EQ(app_mode_from_slug("recorder"), AppMode::recorder);
  EXPECT_EQ(app_mode_from_slug("Recorder"), std::nullopt);
  EXPECT_EQ(pedal_from_raw("center"), Pedal::center);
  EXPECT_EQ(pedal_from_raw("centre"), std::nullopt);
  // Recorder is given first and twice, yet comes out once and after teleprompter.
  EXPECT_EQ(armed_slugs({AppMode::recorder, AppMode::teleprompter, AppMode::recorder}),
            (std::vector<std::string>{"teleprompter", "recorder"}));
  EXPECT_EQ(armed_slugs({}), std::vector<std::string>{});
}

// The sample for the state tests. It leaves five optional members empty, the content height,
// viewport height, elapsed time, estimated remaining and paused flag, so their keys must not
// appear in the output. The recording flag is set to false, which is present and must be written.
StateData full_state() {
  StateData s;
  s.is_playing = true;
  s.scroll_speed = 1.5;
  s.scroll_progress = 0.25;
  s.current_chapter = 2;
  s.countdown_value = 3;
  s.scroll_offset = 120.5;
  s.script_id = "0A1B2C3D-4E5F-6789-ABCD-EF0123456789";
  s.script_name = "Intro/Outro";
  s.is_recording = false;
  s.current_take = 4;
  s.recording_elapsed = 12.5;
  s.armed_modes = std::vector<std::string>{"teleprompter"};
  return s;
}

// The expected strings are complete, so a stray space or key would fail too. The raw literals hold
// the backslash of an escaped slash as it is sent.
TEST(WireMessages, WritesEachMessageCompactlyWithSortedKeysAndEscapedSlashes) {
  // The keys come out sorted, not in the order they were put: armedModes is put last but stands
  // first. Whole doubles have no fraction, so a zero speed is written as 0, while 1.5 keeps its
  // digits.
  EXPECT_EQ(state_message(full_state()),
            R"({"data":{"armedModes":["teleprompter"],"countdownValue":3,"currentChapter":2,"currentTake":4,)"
            R"("isPlaying":true,"isRecording":false,"recordingElapsed":12.5,"scriptId":)"
            R"("0A1B2C3D-4E5F-6789-ABCD-EF0123456789","scriptName":"Intro\/Outro","scrollOffset":120.5,)"
            R"("scrollProgress":0.25,"scrollSpeed":1.5},"type":"state"})");
  // Absent members are left out.
  EXPECT_EQ(state_message(StateData{}),
            R"({"data":{"currentChapter":0,"isPlaying":false,"scrollProgress":0,"scrollSpeed":0},"type":"state"})");
  EXPECT_EQ(paired_message("00ff"), R"({"data":{"token":"00ff"},"type":"paired"})");
  EXPECT_EQ(auth_failed_message("bad_code"), R"({"data":{"reason":"bad_code"},"type":"auth_failed"})");
  // B is given before A and stays first: sorting applies to the keys of an object, not to the
  // entries of the list.
  EXPECT_EQ(script_list_message({{"B", "b/side", 3, 1}, {"A", "a", 0, 0}}),
            R"({"data":[{"chapterCount":1,"id":"B","name":"b\/side","totalWords":3},)"
            R"({"chapterCount":0,"id":"A","name":"a","totalWords":0}],"type":"script_list"})");
  EXPECT_EQ(script_list_message({}), R"({"data":[],"type":"script_list"})");
  EXPECT_EQ(script_loaded_message({"ID", "Talk", {"One two", "three"}, 3}),
            R"({"data":{"chapters":["One two","three"],"id":"ID","name":"Talk","totalWords":3},)"
            R"("type":"script_loaded"})");
  record::feedback::AnnotationPreviewFrame frame;
  // Three bytes fill exactly four Base64 characters, so no padding appears. These three give /9j/,
  // whose two slashes show that the picture's text is escaped as well.
  frame.jpeg_data = {0xff, 0xd8, 0xff};
  frame.revision = 7;
  frame.width = 640;
  frame.height = 360;
  // The half second is exact in a double, so the expected text needs no rounding.
  frame.captured_at = 1700000000.5;
  EXPECT_EQ(annotation_preview_message(frame),
            R"({"data":{"capturedAt":1700000000.5,"height":360,"jpegData":"\/9j\/","revision":7,"width":640},)"
            R"("type":"annotation_preview"})");
}

TEST(WireMessages, AStateWithANumberThatIsNotFiniteIsNeverWritten) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Changes a single member of a fresh sample that is otherwise written without trouble, so a
  // refusal can only come from that member.
  const auto with = [](auto change) {
    StateData s = full_state();
    change(s);
    return state_message(s);
  };
  // NaN and infinities of both signs are tried, on the two required doubles and on optional ones
  // that the sample sets or leaves empty.
  EXPECT_EQ(with([&](StateData& s) { s.scroll_speed = nan; }), std::nullopt);
  EXPECT_EQ(with([&](StateData& s) { s.scroll_progress = -inf; }), std::nullopt);
  EXPECT_EQ(with([&](StateData& s) { s.scroll_offset = inf; }), std::nullopt);
  EXPECT_EQ(with([&](StateData& s) { s.viewport_height = nan; }), std::nullopt);
  EXPECT_EQ(with([&](StateData& s) { s.estimated_remaining = nan; }), std::nullopt);
  EXPECT_EQ(with([&](StateData& s) { s.recording_elapsed = inf; }), std::nullopt);
  // An absent double does not count as a bad one: the state is still written.
  EXPECT_NE(with([&](StateData& s) { s.elapsed_time = std::nullopt; }), std::nullopt);
}

TEST(WireMessages, ScriptDataCountsWordsOverEveryChapter) {
  // Words are split at runs of white space, so the double space adds no empty word and the line
  // break separates two. The chapters give 3, 0 and 1 words, 4 in all.
  const format::Script script = format::Script::create("Talk", {"One  two\nthree", "", "four"});
  const ScriptData data = ScriptData::of(script);
  // The id is read back from the script, since the test does not choose it.
  EXPECT_EQ(data.id, script.id.text());
  EXPECT_EQ(data.name, "Talk");
  EXPECT_EQ(data.chapters, script.chapters);
  EXPECT_EQ(data.total_words, 4u);
  // The count of 3 includes the empty chapter, although it adds no words.
  EXPECT_EQ(ScriptSummary::of(script), (ScriptSummary{script.id.text(), "Talk", 4, 3}));
}

}  // namespace
}  // namespace corvelin::app::controllers::wire
