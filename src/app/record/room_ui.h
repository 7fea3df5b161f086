#pragma once
// The Recording room's view state the editor holds: the room's level and the side panels' slide between
// levels, the one open dropdown, the rack's tab and folded sections, the stage's last size and its
// switches, and the device listing's flags. The rules that change it are plain functions here, so the
// views only call them.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "app/record/rec_room.h"
#include "record/session/devices.h"

namespace corvelin::app::record {

// How much of the room is shown; the byte is the order below.
enum class ControlLevel : std::uint8_t { essentials = 0, console = 1, full = 2 };

// "essentials", "console", "full": the settings' word, the log's and the dump's.
std::string_view level_name(ControlLevel level);

// The side panels' widths at a level, in px: the inputs column's and the rack's.
float inputs_rack_width(ControlLevel level);
float script_rack_width(ControlLevel level);

enum class RackTab : std::uint8_t { script = 0, prompter = 1, remotes = 2 };

// "script", "prompter", "remotes".
std::string_view rack_tab_name(RackTab tab);

// The room's dropdowns: the five knobs, the destination button and the room-kit chip. At most one is open.
enum class RecMenu : std::uint8_t {
  screen = 0,
  camera = 1,
  mic = 2,
  script = 3,
  prompter = 4,
  destination = 5,
  kit = 6
};

RecMenu knob_menu(Knob knob);
// The knob's label in lower case ("screen" … "prompter"), "destination" or "kit".
std::string_view rec_menu_name(RecMenu menu);

struct LevelSlide {
  ControlLevel from = ControlLevel::essentials;
  std::chrono::steady_clock::time_point started;
};

struct StageSize {
  float width = 0;
  float height = 0;
};

struct RecRoomUi {
  ControlLevel level = ControlLevel::essentials;  // the level shown, or being slid to
  // The running slide of the side panels (none: none runs) and its frame counters, which cover every slide
  // since the start: frames drawn, those that came more than 25 ms after the one before, the worst gap.
  std::optional<LevelSlide> slide;
  std::optional<std::chrono::steady_clock::time_point> slide_last_frame;
  std::uint64_t slides = 0;
  std::uint64_t slide_frames = 0;
  std::uint64_t slide_late_frames = 0;
  double slide_worst_ms = 0;
  // The open dropdown, and how many opened so far: a popover's id carries the count, so it rises anew.
  std::optional<RecMenu> menu;
  std::uint64_t menu_opens = 0;
  bool windows_open = false;                // the Screen dropdown shows its windows
  bool inputs_windows_open = false;         // the inputs column's Screen section shows its windows
  std::optional<std::uint8_t> inputs_open;  // the expanded row of the inputs column, by source kind
  StageSize stage_size;                     // as last drawn
  bool guides = false;
  bool bar_folded = false;  // the record bar was last drawn folded
  RackTab rack_tab = RackTab::script;
  std::set<std::string_view> toggled_sections;  // the rack's sections flipped from their default
  bool script_picker_open = false;
  // The room's device listing: `listing` while one runs, `listed` once one landed (never cleared).
  bool listed = false;
  bool listing = false;
  // How the devices are listed; empty: the system's displays, windows, cameras and microphones.
  std::function<corvelin::record::session::Devices(const corvelin::record::session::Listing&)> lister;
};

// The one rule of every opener: a click on the opener of the open menu closes it; any other opens its menu
// (closing the one open), counts the opening and folds the Screen dropdown's window list. Whether it opened.
bool toggle_menu(RecRoomUi& room, RecMenu menu);

// A level change: refused (false) while a take is not idle or when the level is already shown; otherwise the
// panels slide from the old level starting `now`, the change is counted and the open dropdown closes. The
// caller saves the setting and logs.
bool set_level(RecRoomUi& room, ControlLevel level, bool idle, std::chrono::steady_clock::time_point now);

}  // namespace corvelin::app::record
