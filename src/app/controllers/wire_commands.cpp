/*
 * Turns the JSON text a remote sends into typed requests and sorts its commands into actions,
 * without carrying any of them out. Text goes through object_of into one of the decode functions,
 * which yield nothing if a known field has the wrong type. A decoded Command then goes to
 * handle_command, which finds its name in kCommands and calls that entry's classifier to build a
 * CommandResult. Bad arguments that survive decoding are answered per command, with State, Unknown
 * or ModeRefused. The functions keep no state between calls, so each message is judged on its own.
 */
#include "app/controllers/wire_commands.h"

#include <cmath>

#include <fmt/format.h>

#include "core/json/obj.h"
#include "core/json/parse.h"
#include "format/values/uuid.h"

namespace corvelin::app::controllers::wire {

namespace {

// The change used when a speed command carries no amount: speed_up then gives +0.25 and speed_down
// -0.25.
constexpr double kSpeedStep = 0.25;
// Exclusive upper bound for a chapter index; it also keeps the cast from double to uint64_t within
// range.
constexpr double kChapterLimit = 1e9;

// The object a message text holds; none for text that is not JSON or not an object.
std::optional<Json> object_of(std::string_view text) {
  auto parsed = parse(text);
  // Callers dereference as_object() untested, relying on this check.
  if (!parsed || !parsed->is_object()) return std::nullopt;
  return std::move(*parsed);
}

template <class Action>
CommandResult prompter_action(Action action) {
  return {CommandResult::Devovoru{PrompterAction{std::move(action)}}};
}

template <class Action>
CommandResult record_action(Action action) {
  return {CommandResult::Record{RecordAction{std::move(action)}}};
}

CommandResult state() { return {CommandResult::State{}}; }

// A template, so that pedal_down and pedal_up each get a plain function pointer for the table.
// Unlike a bad chapter or script id, a bad pedal is reported as Unknown: the word "up" gives
// "pedal up", and a missing one gives "pedal " with nothing after the space.
template <class PedalCase>
CommandResult pedal_result(const Command& command) {
  if (command.pedal)
    if (const auto pedal = pedal_from_raw(*command.pedal)) return prompter_action(PedalCase{*pedal});
  return {CommandResult::Unknown{fmt::format("pedal {}", command.pedal.value_or(""))}};
}

CommandResult jump_chapter(const Command& command) {
  const std::optional<double> amount = command.amount;
  // The range test is written as a negation so that NaN, which fails every comparison, is refused
  // too. Fractions fail the floor test: 3.0 gives index 3, while 2.5 answers with the state.
  if (!amount || !(*amount >= 0 && *amount < kChapterLimit) || std::floor(*amount) != *amount) return state();
  return prompter_action(PrompterAction::JumpChapter{static_cast<std::uint64_t>(*amount)});
}

CommandResult load_script(const Command& command) {
  if (!command.script_id) return state();
  const auto id = format::Uuid::parse(*command.script_id);
  if (!id) return state();
  // Passes on the parsed UUID's own spelling rather than the remote's, so later comparisons see
  // one form.
  return {CommandResult::LoadScript{id->text()}};
}

struct Entry {
  std::string_view name;
  CommandResult (*classify)(const Command&);
};

// Lambdas here must stay without captures, since only those convert to the function pointer in
// Entry. Names have to be unique, because the search stops at the first match.
constexpr Entry kCommands[] = {
    {"toggle_play", [](const Command&) { return prompter_action(PrompterAction::TogglePlay{}); }},
    {"next_chapter", [](const Command&) { return prompter_action(PrompterAction::NextChapter{}); }},
    {"prev_chapter", [](const Command&) { return prompter_action(PrompterAction::PrevChapter{}); }},
    {"jump_chapter", jump_chapter},
    {"speed_up",
     [](const Command& c) { return prompter_action(PrompterAction::SpeedBy{c.amount.value_or(kSpeedStep)}); }},
    {"speed_down",
     [](const Command& c) { return prompter_action(PrompterAction::SpeedBy{-c.amount.value_or(kSpeedStep)}); }},
    {"set_speed",
     [](const Command& c) { return c.speed ? prompter_action(PrompterAction::SetSpeed{*c.speed}) : state(); }},
    {"reset", [](const Command&) { return prompter_action(PrompterAction::Reset{}); }},
    {"pedal_down", pedal_result<PrompterAction::PedalDown>},
    {"pedal_up", pedal_result<PrompterAction::PedalUp>},
    {"sync", [](const Command&) { return state(); }},
    {"get_state", [](const Command&) { return state(); }},
    {"load_script", load_script},
    {"request_script_list", [](const Command&) { return CommandResult{CommandResult::ScriptList{}}; }},
    {"record_start", [](const Command&) { return record_action(RecordAction::Start{}); }},
    {"record_stop", [](const Command&) { return record_action(RecordAction::Stop{}); }},
    {"record_pause_toggle", [](const Command&) { return record_action(RecordAction::PauseToggle{}); }},
    {"retake", [](const Command&) { return record_action(RecordAction::Retake{}); }},
    {"add_marker", [](const Command& c) { return record_action(RecordAction::Marker{c.name}); }},
    {"arm_mode",
     [](const Command& c) {
       // `arming` is true for disarming as well: it selects the kind of mode allowed, not the
       // direction.
       return mode_result(c.mode, true, ModeRefusal::not_a_state_mode, make_mode<ModeRemoteCommand::Arm>);
     }},
    {"disarm_mode",
     [](const Command& c) {
       return mode_result(c.mode, true, ModeRefusal::not_a_state_mode, make_mode<ModeRemoteCommand::Disarm>);
     }},
    {"open_place",
     [](const Command& c) {
       return mode_result(c.mode, false, ModeRefusal::not_a_place_mode, make_mode<ModeRemoteCommand::Open>);
     }},
    {"annotation_start", [](const Command& c) { return CommandResult{CommandResult::Annotation{c.command}}; }},
    {"annotation_stop", [](const Command& c) { return CommandResult{CommandResult::Annotation{c.command}}; }},
    {"annotation_pause_preview", [](const Command& c) { return CommandResult{CommandResult::Annotation{c.command}}; }},
};

}  // namespace

std::optional<AppMode> app_mode_from_slug(std::string_view slug) { return from_word<AppMode>(slug); }

std::string_view slug(AppMode mode) { return word_of(mode); }

std::optional<Pedal> pedal_from_raw(std::string_view word) { return from_word<Pedal>(word); }

std::optional<AuthMessage> AuthMessage::decode(std::string_view text) {
  const auto json = object_of(text);
  if (!json) return std::nullopt;
  const Obj obj(*json->as_object());
  auto command = obj.req<std::string>("command");
  auto token = obj.opt<std::string>("token");
  auto code = obj.opt<std::string>("code");
  // These test whether each field was well formed, not whether it was present; an absent token or
  // code passes as an empty optional.
  if (!command || !token || !code) return std::nullopt;
  return AuthMessage{std::move(*command), std::move(*token), std::move(*code)};
}

std::optional<Command> Command::decode(std::string_view text) {
  const auto json = object_of(text);
  if (!json) return std::nullopt;
  const Obj obj(*json->as_object());
  auto command = obj.req<std::string>("command");
  auto amount = obj.opt<double>("amount");
  auto pedal = obj.opt<std::string>("pedal");
  auto script_id = obj.opt<std::string>("scriptId");
  auto speed = obj.opt<double>("speed");
  auto name = obj.opt<std::string>("name");
  auto mode = obj.opt<std::string>("mode");
  // One badly typed field drops the whole message, even if the command doesn't use it: "reset"
  // with a text for "speed" gives none.
  if (!command || !amount || !pedal || !script_id || !speed || !name || !mode) return std::nullopt;
  return Command{std::move(*command), *amount,         std::move(*pedal), std::move(*script_id), *speed,
                 std::move(*name),    std::move(*mode)};
}

std::optional<std::string> message_type(std::string_view text) {
  const auto json = object_of(text);
  if (!json) return std::nullopt;
  const Json* type = json->as_object()->find("type");
  if (!type || !type->is_string()) return std::nullopt;
  return *type->as_string();
}

CommandResult handle_command(const Command& command) {
  for (const Entry& entry : kCommands)
    if (entry.name == command.command) return entry.classify(command);
  // Matching is exact, so "Reset" ends here and is returned as sent.
  return {CommandResult::Unknown{command.command}};
}

CommandResult mode_result(const std::optional<std::string>& mode, bool arming, ModeRefusal wrong_kind,
                          ModeRemoteCommand (*make)(AppMode)) {
  const std::optional<AppMode> app_mode = mode ? app_mode_from_slug(*mode) : std::nullopt;
  if (!app_mode) return {CommandResult::ModeRefused{ModeRefusal::unknown_mode}};
  const bool armable = *app_mode == AppMode::teleprompter || *app_mode == AppMode::recorder;
  // Every mode that isn't armable counts as a place, including any added to AppMode later. Arming
  // "editor" compares false with true and is refused with not_a_state_mode; opening "recorder"
  // compares true with false and gives not_a_place_mode.
  if (armable != arming) return {CommandResult::ModeRefused{wrong_kind}};
  return {CommandResult::Mode{make(*app_mode)}};
}

}  // namespace corvelin::app::controllers::wire
