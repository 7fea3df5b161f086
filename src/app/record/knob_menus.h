#pragma once
// The record bar's source knobs and their dropdowns as plain values: what a knob shows and whether it takes
// clicks in the take's phase, the microphone's level ring, the rows of the Screen, Camera, Mic, Script and
// prompter dropdowns, and what a picked row changes in the room's view state and choice. The views only draw
// these.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/record/rec_room.h"
#include "app/record/room_ui.h"
#include "format/script/script.h"

namespace corvelin::app::record {

// What the editor knows of one knob's source.
struct KnobFacts {
  Phase phase = Phase::idle;
  bool lit = false;   // its source is picked: a screen, camera or microphone resolved, a script chosen, the
                      // prompter's helper running
  bool live = false;  // a live preview is attached (the prompter: its helper runs)
  bool open = false;  // its dropdown is the open one
  std::string value;
};

struct KnobFace {
  std::string name;     // "Screen", "Camera", "Mic", "Script", "Devovoru"
  std::string caption;  // the name in upper case
  std::string icon;
  std::string title;  // the dropdown's title
  std::string value;
  std::string tip;  // "{name}: {value}"
  bool lit = false;
  bool live_dot = false;
  bool clickable = false;  // the source knobs only while no take is under way; Script and Devovoru always
  bool dimmed = false;     // Screen and Camera while a take is under way (the Mic knob never)
  bool open = false;

  friend bool operator==(const KnobFace&, const KnobFace&) = default;
};

KnobFace knob_face(Knob knob, const KnobFacts& facts);

// The Script knob's value: the open script's name, "None chosen" without one.
std::string script_value(const std::optional<std::string>& open_name);

enum class Output : std::uint8_t { off, floating, external };

// The Devovoru knob's value: "Off", "Floating", or the external display's label.
std::string output_value(Output output, std::string_view external_label);

// How full the microphone's ring and meter bar are for a level in dBFS: (L + 60) / 60 within 0…1; none or
// not a number is empty.
double level_fill(std::optional<double> db);

// The points of an arc clockwise from twelve o'clock over `fraction` of the circle (at most all of it), as
// straight segments: one per 9° begun, at least one.
std::vector<std::pair<float, float>> arc_points(float cx, float cy, float radius, double fraction);

enum class LineKind : std::uint8_t { row, toggle, line, title };

// One line of a dropdown after its title.
struct MenuLine {
  LineKind kind = LineKind::row;
  std::string key;  // the element id is "menu-{key}"
  std::string label;
  std::string detail;
  bool ticked = false;
  bool enabled = false;
  std::optional<Pick> pick;      // a device row's
  std::string script;            // a script row's script id
  std::optional<Output> output;  // a prompter output row's

  friend bool operator==(const MenuLine&, const MenuLine&) = default;
};

// What a device dropdown draws of the source menu's items.
struct DeviceMenuFacts {
  bool listed = false;   // a device listing landed
  bool listing = false;  // one runs now
  bool windows_open = false;
  bool screen_allowed = false;  // screen recording is allowed, so windows are listed
};

// The Screen, Camera or Mic dropdown's lines: "Looking…" first while nothing is listed, the items with their
// separators, the windows row's ▸ or ▾, the look-again row saying "Looking…" while a listing runs, and, with
// the window list open on no windows, a row saying why.
std::vector<MenuLine> device_menu_lines(Knob knob, const std::vector<MenuItem>& items, const DeviceMenuFacts& facts);

// The Script dropdown's lines: the library's own scripts, then Revazi Zav's (read only, under their own title
// when own ones came first), each ticked when it is the chosen one; "No scripts yet" with neither.
std::vector<MenuLine> script_menu_lines(const std::vector<format::Script>& mine, const std::vector<format::Script>& hub,
                                        const std::optional<std::string>& chosen);

// The three output rows of the Devovoru dropdown; External only when there is a display to go to.
std::vector<MenuLine> output_lines(Output output, std::string_view external_label, bool has_target);

// What a carried-out pick asks of the editor besides the view state changed here.
struct PickDone {
  bool saved = false;  // the choice changed: save it, forget the last checks, sync the live capture
  bool list = false;   // list the devices again
  friend bool operator==(const PickDone&, const PickDone&) = default;
};

// A picked row applied to the room: a screen, camera or microphone replaces that part of the choice while
// idle and closes the dropdown, a pick under way being dropped; one no longer among `rows` (a listing
// replaced them since it was drawn) does nothing at all. The windows row flips the list, the system sound
// flips while idle, look again lists; those leave the dropdown open.
PickDone carry_pick(RecRoomUi& room, RoomChoice& choice, const Pick& pick, bool idle, const MenuRows& rows);

}  // namespace corvelin::app::record
