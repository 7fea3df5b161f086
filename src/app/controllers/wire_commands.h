#pragma once
// What remotes send the controllers server: the two admission requests, the remote commands and how each is
// classified into an action for the editor. Pure functions over the JSON layer; a text that is not a message of
// the expected kind gives nothing and is ignored, and a command with a missing or bad argument falls back to
// answering with the state.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/json/enum_words.h"

namespace corvelin::app::controllers::wire {

// A place or mode of the application. Teleprompter and recorder can be armed; home, writer and editor opened.
enum class AppMode : std::uint8_t { home, writer, teleprompter, recorder, editor };
enum class Pedal : std::uint8_t { left, center, right };

}  // namespace corvelin::app::controllers::wire

namespace corvelin {

template <>
struct EnumWords<app::controllers::wire::AppMode> {
  using E = app::controllers::wire::AppMode;
  static constexpr std::string_view type_name = "AppMode";
  static constexpr std::array words = {
      EnumWord<E>{E::home, "home"},
      EnumWord<E>{E::writer, "writer"},
      EnumWord<E>{E::teleprompter, "teleprompter"},
      EnumWord<E>{E::recorder, "recorder"},
      EnumWord<E>{E::editor, "editor"},
  };
};

template <>
struct EnumWords<app::controllers::wire::Pedal> {
  using E = app::controllers::wire::Pedal;
  static constexpr std::string_view type_name = "Pedal";
  static constexpr std::array words = {
      EnumWord<E>{E::left, "left"},
      EnumWord<E>{E::center, "center"},
      EnumWord<E>{E::right, "right"},
  };
};

}  // namespace corvelin

namespace corvelin::app::controllers::wire {

// Exact, case-sensitive matches of the slugs and words.
std::optional<AppMode> app_mode_from_slug(std::string_view slug);
std::string_view slug(AppMode mode);
std::optional<Pedal> pedal_from_raw(std::string_view word);

// The only messages read before a remote is admitted: "auth" presents the connection token, "pair" a pairing
// code; other commands are ignored.
struct AuthMessage {
  std::string command;
  std::optional<std::string> token;
  std::optional<std::string> code;

  // A JSON object with "command" a text and "token" and "code" texts when present; none otherwise.
  static std::optional<AuthMessage> decode(std::string_view text);
  friend bool operator==(const AuthMessage&, const AuthMessage&) = default;
};

// A remote command from an admitted remote. Keys other than these are ignored.
struct Command {
  std::string command;
  std::optional<double> amount;
  std::optional<std::string> pedal;
  std::optional<std::string> script_id;  // "scriptId"
  std::optional<double> speed;
  std::optional<std::string> name;
  std::optional<std::string> mode;

  // A JSON object with "command" a text, numbers for "amount" and "speed" and texts for the rest when present
  // (null counts as absent); none otherwise.
  static std::optional<Command> decode(std::string_view text);
  friend bool operator==(const Command&, const Command&) = default;
};

// The message's "type" text; none for a text that is not a JSON object or has no "type" text.
std::optional<std::string> message_type(std::string_view text);

struct PrompterAction {
  struct TogglePlay {
    friend bool operator==(const TogglePlay&, const TogglePlay&) = default;
  };
  struct NextChapter {
    friend bool operator==(const NextChapter&, const NextChapter&) = default;
  };
  struct PrevChapter {
    friend bool operator==(const PrevChapter&, const PrevChapter&) = default;
  };
  struct JumpChapter {
    std::uint64_t index = 0;  // from 0
    friend bool operator==(const JumpChapter&, const JumpChapter&) = default;
  };
  struct SpeedBy {
    double change = 0;
    friend bool operator==(const SpeedBy&, const SpeedBy&) = default;
  };
  struct SetSpeed {
    double speed = 0;
    friend bool operator==(const SetSpeed&, const SetSpeed&) = default;
  };
  struct Reset {
    friend bool operator==(const Reset&, const Reset&) = default;
  };
  struct PedalDown {
    Pedal pedal = Pedal::left;
    friend bool operator==(const PedalDown&, const PedalDown&) = default;
  };
  struct PedalUp {
    Pedal pedal = Pedal::left;
    friend bool operator==(const PedalUp&, const PedalUp&) = default;
  };

  std::variant<TogglePlay, NextChapter, PrevChapter, JumpChapter, SpeedBy, SetSpeed, Reset, PedalDown, PedalUp> value;
  friend bool operator==(const PrompterAction&, const PrompterAction&) = default;
};

struct RecordAction {
  struct Start {
    friend bool operator==(const Start&, const Start&) = default;
  };
  struct Stop {
    friend bool operator==(const Stop&, const Stop&) = default;
  };
  struct PauseToggle {
    friend bool operator==(const PauseToggle&, const PauseToggle&) = default;
  };
  struct Retake {
    friend bool operator==(const Retake&, const Retake&) = default;
  };
  struct Marker {
    std::optional<std::string> name;
    friend bool operator==(const Marker&, const Marker&) = default;
  };

  std::variant<Start, Stop, PauseToggle, Retake, Marker> value;
  friend bool operator==(const RecordAction&, const RecordAction&) = default;
};

struct ModeRemoteCommand {
  struct Arm {
    AppMode mode = AppMode::home;
    friend bool operator==(const Arm&, const Arm&) = default;
  };
  struct Disarm {
    AppMode mode = AppMode::home;
    friend bool operator==(const Disarm&, const Disarm&) = default;
  };
  struct Open {
    AppMode mode = AppMode::home;
    friend bool operator==(const Open&, const Open&) = default;
  };

  std::variant<Arm, Disarm, Open> value;
  friend bool operator==(const ModeRemoteCommand&, const ModeRemoteCommand&) = default;
};

enum class ModeRefusal : std::uint8_t { not_a_state_mode, not_a_place_mode, unknown_mode };

}  // namespace corvelin::app::controllers::wire

namespace corvelin {

template <>
struct EnumWords<app::controllers::wire::ModeRefusal> {
  using E = app::controllers::wire::ModeRefusal;
  static constexpr std::string_view type_name = "ModeRefusal";
  static constexpr std::array words = {
      EnumWord<E>{E::not_a_state_mode, "not_a_state_mode"},
      EnumWord<E>{E::not_a_place_mode, "not_a_place_mode"},
      EnumWord<E>{E::unknown_mode, "unknown_mode"},
  };
};

}  // namespace corvelin

namespace corvelin::app::controllers::wire {

// What a command asks of the editor.
struct CommandResult {
  struct Devovoru {
    PrompterAction action;
    friend bool operator==(const Devovoru&, const Devovoru&) = default;
  };
  // Nothing to do but answer with the state.
  struct State {
    friend bool operator==(const State&, const State&) = default;
  };
  struct LoadScript {
    std::string id;  // a UUID in upper case
    friend bool operator==(const LoadScript&, const LoadScript&) = default;
  };
  // Send the list of scripts to the asking remote only.
  struct ScriptList {
    friend bool operator==(const ScriptList&, const ScriptList&) = default;
  };
  struct Record {
    RecordAction action;
    friend bool operator==(const Record&, const Record&) = default;
  };
  struct Mode {
    ModeRemoteCommand command;
    friend bool operator==(const Mode&, const Mode&) = default;
  };
  struct ModeRefused {
    ModeRefusal reason = ModeRefusal::unknown_mode;
    friend bool operator==(const ModeRefused&, const ModeRefused&) = default;
  };
  // For the annotation host, with the command's name.
  struct Annotation {
    std::string name;
    friend bool operator==(const Annotation&, const Annotation&) = default;
  };
  struct Unknown {
    std::string text;
    friend bool operator==(const Unknown&, const Unknown&) = default;
  };

  std::variant<Devovoru, State, LoadScript, ScriptList, Record, Mode, ModeRefused, Annotation, Unknown> value;
  friend bool operator==(const CommandResult&, const CommandResult&) = default;
};

// The command classified by its exact name.
CommandResult handle_command(const Command& command);

// A mode command: `arming` for "arm_mode" and "disarm_mode" (teleprompter and recorder), else "open_place" (home,
// writer, editor). A mode of the other kind is refused with `wrong_kind`; a missing or unknown one with
// unknown_mode. `make` is ModeRemoteCommand's case to build: make_mode<ModeRemoteCommand::Arm> and its kin.
CommandResult mode_result(const std::optional<std::string>& mode, bool arming, ModeRefusal wrong_kind,
                          ModeRemoteCommand (*make)(AppMode));

template <class Case>
ModeRemoteCommand make_mode(AppMode mode) {
  return ModeRemoteCommand{Case{mode}};
}

}  // namespace corvelin::app::controllers::wire
