#pragma once
// What the application and the teleprompter helper say to each other over the helper's standard input and
// output: one compact JSON object a line, its "kind" naming the message. The application encodes
// ToPrompter and decodes FromPrompter; the helper the other way round. A line that does not decode is no
// message: there is no error text, the reader skips it. Integers are JSON integers, the unsigned ones (the
// chapter index, counts, revisions) read as exact unsigned 64-bit integers; a number that must be finite and
// is not is written as null, which reads as no message.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/json/enum_words.h"
#include "core/prompter/overlay_settings.h"
#include "core/prompter/prompter_look.h"

namespace corvelin::prompter {

// A line longer than this is no message, whatever it holds.
inline constexpr std::size_t kMaxLineBytes = 1 << 20;

// The voice-follow controller's states, as the helper shows them.
enum class VoiceSyncState : std::uint8_t {
  off = 0,
  preparing = 1,
  ready = 2,
  listening = 3,
  tracking = 4,
  holding = 5,
  lost = 6,
  error = 7,
};
// How the helper's window is placed.
enum class PlaceMode { floating, external };
// The direction of manual scrolling: up moves the text back towards the top, down onwards.
enum class ManualScroll { up, down };

// A message from the application to the helper.
struct ToPrompter {
  // The script, one text per chapter; with keepPlace the reading position stays.
  struct Script {
    std::vector<std::string> chapters;
    bool keepPlace = false;
    friend bool operator==(const Script&, const Script&) = default;
  };
  struct Play {
    friend bool operator==(const Play&, const Play&) = default;
  };
  struct Pause {
    friend bool operator==(const Pause&, const Pause&) = default;
  };
  struct Speed {
    double pointsPerSecond = 0;
    friend bool operator==(const Speed&, const Speed&) = default;
  };
  // Move to this fraction of the script, 0 the top and 1 the end.
  struct Seek {
    double progress = 0;
    friend bool operator==(const Seek&, const Seek&) = default;
  };
  // Jump to the chapter with this index, counted from 0.
  struct Chapter {
    std::size_t index = 0;
    friend bool operator==(const Chapter&, const Chapter&) = default;
  };
  struct Look {
    PrompterLook look;
    bool countdown = true;  // playing starts with a count-down
    friend bool operator==(const Look&, const Look&) = default;
  };
  struct Colours {
    std::optional<PrompterColours> colours;  // none: the script's own colours
    friend bool operator==(const Colours&, const Colours&) = default;
  };
  struct Overlay {
    OverlaySettings overlay;
    friend bool operator==(const Overlay&, const Overlay&) = default;
  };
  struct Place {
    PlaceMode mode = PlaceMode::floating;
    Frame frame;
    friend bool operator==(const Place&, const Place&) = default;
  };
  // The elapsed time to show, in seconds.
  struct Elapsed {
    double seconds = 0;
    friend bool operator==(const Elapsed&, const Elapsed&) = default;
  };
  struct Show {
    friend bool operator==(const Show&, const Show&) = default;
  };
  struct Voice {
    bool on = false;
    VoiceSyncState state = VoiceSyncState::off;
    double confidence = 0;
    bool highlight = true;  // highlight the word last heard
    friend bool operator==(const Voice&, const Voice&) = default;
  };
  // Word indexes: the one to scroll to and the one last heard.
  struct VoiceTarget {
    std::optional<std::int64_t> target;
    std::optional<std::int64_t> spoken;
    friend bool operator==(const VoiceTarget&, const VoiceTarget&) = default;
  };
  struct Manual {
    std::optional<ManualScroll> direction;  // none ends manual scrolling
    friend bool operator==(const Manual&, const Manual&) = default;
  };
  struct Reset {
    friend bool operator==(const Reset&, const Reset&) = default;
  };
  struct Quit {
    friend bool operator==(const Quit&, const Quit&) = default;
  };

  std::variant<Script, Play, Pause, Speed, Seek, Chapter, Look, Colours, Overlay, Place, Elapsed, Show, Voice,
               VoiceTarget, Manual, Reset, Quit>
      value;

  // The compact JSON object, without the line feed.
  std::string encode() const;
  // The message a line holds (spaces and a carriage return around it do not matter), or none.
  static std::optional<ToPrompter> decode(std::string_view line);

  friend bool operator==(const ToPrompter&, const ToPrompter&) = default;
};

// The helper's periodic state report.
struct PrompterState {
  double progress = 0;  // the reading position, a fraction of the script
  std::optional<std::int64_t> chapter;
  bool is_playing = false;
  double wpm = 0;
  bool shown = false;
  std::uint64_t applied = 0;  // messages applied since the helper started
  double elapsed = 0;
  double remaining = 0;
  std::optional<std::int64_t> countdown;  // present only while counting down
  std::size_t chapters = 0;
  std::uint64_t position_revision = 0;  // changes whenever the position jumps rather than scrolls
  std::optional<std::int64_t> word;
  std::size_t words = 0;
  double offset = 0;
  double content_height = 0;
  double viewport_height = 0;
  std::optional<std::string> look;  // look_digest of the look last applied

  friend bool operator==(const PrompterState&, const PrompterState&) = default;
};

// A report from the helper to the application.
struct FromPrompter {
  // The greeting: the helper's process id, its window number once it has a window, whether it excluded the
  // window from screen capture itself, and the name of its video service.
  struct Hello {
    std::uint32_t pid = 0;
    std::optional<std::int64_t> window;
    bool excludedBySelf = false;
    std::optional<std::string> video;
    friend bool operator==(const Hello&, const Hello&) = default;
  };
  struct Window {
    std::int64_t id = 0;
    friend bool operator==(const Window&, const Window&) = default;
  };
  struct State {
    PrompterState state;
    friend bool operator==(const State&, const State&) = default;
  };
  // The window's frame after it was moved or resized.
  struct Moved {
    Frame frame;
    friend bool operator==(const Moved&, const Moved&) = default;
  };
  // The person tried to close the window, which stays open.
  struct Closed {
    friend bool operator==(const Closed&, const Closed&) = default;
  };

  std::variant<Hello, Window, State, Moved, Closed> value;

  std::string encode() const;
  static std::optional<FromPrompter> decode(std::string_view line);

  friend bool operator==(const FromPrompter&, const FromPrompter&) = default;
};

}  // namespace corvelin::prompter

namespace corvelin {

template <>
struct EnumWords<prompter::VoiceSyncState> {
  static constexpr std::string_view type_name = "VoiceSyncState";
  static constexpr std::array words = {
      EnumWord<prompter::VoiceSyncState>{prompter::VoiceSyncState::off, "off"},
      EnumWord<prompter::VoiceSyncState>{prompter::VoiceSyncState::preparing, "preparing"},
      EnumWord<prompter::VoiceSyncState>{prompter::VoiceSyncState::ready, "ready"},
      EnumWord<prompter::VoiceSyncState>{prompter::VoiceSyncState::listening, "listening"},
      EnumWord<prompter::VoiceSyncState>{prompter::VoiceSyncState::tracking, "tracking"},
      EnumWord<prompter::VoiceSyncState>{prompter::VoiceSyncState::holding, "holding"},
      EnumWord<prompter::VoiceSyncState>{prompter::VoiceSyncState::lost, "lost"},
      EnumWord<prompter::VoiceSyncState>{prompter::VoiceSyncState::error, "error"},
  };
};

template <>
struct EnumWords<prompter::PlaceMode> {
  static constexpr std::string_view type_name = "PlaceMode";
  static constexpr std::array words = {
      EnumWord<prompter::PlaceMode>{prompter::PlaceMode::floating, "floating"},
      EnumWord<prompter::PlaceMode>{prompter::PlaceMode::external, "external"},
  };
};

template <>
struct EnumWords<prompter::ManualScroll> {
  static constexpr std::string_view type_name = "ManualScroll";
  static constexpr std::array words = {
      EnumWord<prompter::ManualScroll>{prompter::ManualScroll::up, "up"},
      EnumWord<prompter::ManualScroll>{prompter::ManualScroll::down, "down"},
  };
};

}  // namespace corvelin
