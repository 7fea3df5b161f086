#pragma once
// What the recording room says in words, as plain values: the ready line under the record button, the value
// on each source knob and the rows of its menu, the four tools of a rolling take with their keys, the toast
// after a tool is used, the number of the next take and the lines of "This sitting"; and the room's small
// text helpers (joining source words, free space, the take clock).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "app/record/room_choice.h"

namespace corvelin {
struct Project;
}

namespace corvelin::record {
struct TakeState;
}

namespace corvelin::app::record {

using ::corvelin::record::TakeState;

// Where the room's take is. The numbers are the editor's phase byte.
enum class Phase : std::uint8_t { idle = 0, counting = 1, starting = 2, rolling = 3, stopping = 4, landing = 5 };

// The colour class of the ready line.
enum class Tone : std::uint8_t { ready = 0, caution = 1, blocked = 2, live = 3, busy = 4 };

// What the ready line is made from, filled by the room's view.
struct ReadyFacts {
  std::optional<std::pair<std::uint64_t, std::uint64_t>> free;  // free bytes, estimated bytes per second
  std::vector<std::string> cautions;                            // the Warning-level warnings
  std::optional<std::uint32_t> countdown;                       // whole seconds left
  std::uint64_t take = 1;                                       // the number of the take to come
  std::optional<std::string> room_error;
  std::optional<std::string> blocker;  // why a take can't start now
  bool paused = false;
  bool camera = false;
  bool screen = false;
  bool mic = false;
  bool prompter = false;
  Phase phase = Phase::idle;
};

struct ReadyLine {
  std::string title;
  std::string detail;
  Tone tone = Tone::ready;

  friend bool operator==(const ReadyLine&, const ReadyLine&) = default;
};

ReadyLine ready_line(const ReadyFacts& facts);

enum class Knob : std::uint8_t { screen, camera, mic, script, prompter };

// "knob-screen", "knob-camera", "knob-mic", "knob-script", "knob-prompter".
std::string mark(Knob knob);

namespace pick {
struct Screen {
  ScreenSetting setting;
  friend bool operator==(const Screen&, const Screen&) = default;
};
struct Camera {
  DeviceChoice device;
  friend bool operator==(const Camera&, const Camera&) = default;
};
struct Mic {
  DeviceChoice device;
  friend bool operator==(const Mic&, const Mic&) = default;
};
// Opens or closes the screen menu's list of windows.
struct Windows {
  friend bool operator==(const Windows&, const Windows&) = default;
};
struct SystemSound {
  friend bool operator==(const SystemSound&, const SystemSound&) = default;
};
// Lists the sources again.
struct Refresh {
  friend bool operator==(const Refresh&, const Refresh&) = default;
};
}  // namespace pick

// What choosing a menu row does.
using Pick = std::variant<pick::Screen, pick::Camera, pick::Mic, pick::Windows, pick::SystemSound, pick::Refresh>;

struct MenuItem {
  std::string id;  // the element id
  std::string label;
  std::string detail;
  Pick pick;
  bool checked = false;
  bool enabled = true;
  bool line_above = false;  // a separator is drawn before the row

  friend bool operator==(const MenuItem&, const MenuItem&) = default;
};

struct SourceMenu {
  std::vector<MenuItem> items;
  std::string title;

  friend bool operator==(const SourceMenu&, const SourceMenu&) = default;
};

// The text written on a knob; the script and prompter knobs draw their own.
std::string knob_value(Knob knob, const RoomChoice& choice, const MenuRows& rows);
// `screen_on`: the resolved choice records a screen or a window.
SourceMenu source_menu(Knob knob, const RoomChoice& choice, const MenuRows& rows, bool windows_open, bool screen_on);

enum class TakeTool : std::uint8_t { retake, pause, chapter, marker };

struct ToolView {
  std::string hint;  // the tooltip, with the key
  std::string id;
  std::string label;
  std::string icon;
  bool enabled = false;
  bool first_group = false;
  TakeTool tool = TakeTool::retake;

  friend bool operator==(const ToolView&, const ToolView&) = default;
};

// The four tools of a rolling take; `started`: the take's clock runs.
std::vector<ToolView> rolling_tools(const TakeState& state, bool started);

struct Toast {
  std::string text;
  std::uint8_t tone = 0;  // 0 to 3; the view maps it to a look

  friend bool operator==(const Toast&, const Toast&) = default;
};

// The toast after a tool was used; `accepted`: the take engine took it.
Toast verb_toast(TakeTool tool, bool accepted, const TakeState& state, std::optional<double> clock);

// Cameras and microphones that pass other programs' pictures or sound through rather than capture any.
bool is_virtual_device(std::string_view name);

// "", "a", "a and b", "a, b and c".
std::string joined(const std::vector<std::string>& words);
// "12.5 GB free, about 3 h"; a rate of 0 or 1 counts as 1.
std::string free_text(std::uint64_t free, std::uint64_t bytes_per_second);
// Seconds floored (negative and not a number as 0): "4:07" under an hour, "1:02:05" from one on.
std::string take_clock(double seconds);

// One take recorded since the application started.
struct SittingTake {
  std::filesystem::path package;  // the project package it went into
  std::string project;            // the package's display name
  std::uint64_t number = 0;
  double seconds = 0;

  // "{take clock} · {project}"
  std::string detail() const;

  friend bool operator==(const SittingTake&, const SittingTake&) = default;
};

// The number of the take to come. Without a project, one more than this sitting's takes. Into `project`, one more
// than the highest number it has seen: `project_highest`, the highest take number the project already holds
// (takes of earlier sittings), and the numbers of this sitting's takes into it, so the room goes on from the
// takes the editor lists.
std::uint64_t next_take(const std::vector<SittingTake>& takes, const std::optional<std::filesystem::path>& project,
                        std::int64_t project_highest = 0);
// The highest take number of the project's production takes; 0 without any.
std::int64_t highest_take(const Project& project);

}  // namespace corvelin::app::record
