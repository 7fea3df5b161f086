/*
 * Holds the rules that change the room's view state, and the lookups that give names and panel
 * widths for its enums. toggle_menu and set_level both work on the same RecRoomUi: the first owns
 * the open dropdown, and a level change closes it as well. Nothing here reads a clock; the caller
 * passes the time in.
 */
#include "app/record/room_ui.h"

namespace corvelin::app::record {

std::string_view level_name(ControlLevel level) {
  switch (level) {
    case ControlLevel::essentials: return "essentials";
    case ControlLevel::console: return "console";
    case ControlLevel::full: return "full";
  }
  return "essentials";
}

float inputs_rack_width(ControlLevel level) {
  switch (level) {
    case ControlLevel::essentials: return 0;
    case ControlLevel::console: return 280;
    case ControlLevel::full: return 300;
  }
  return 0;
}

float script_rack_width(ControlLevel level) {
  switch (level) {
    case ControlLevel::essentials: return 0;
    case ControlLevel::console: return 320;
    case ControlLevel::full: return 360;
  }
  return 0;
}

std::string_view rack_tab_name(RackTab tab) {
  switch (tab) {
    case RackTab::script: return "script";
    case RackTab::prompter: return "prompter";
    case RackTab::remotes: return "remotes";
  }
  return "script";
}

// Converts by number, so it holds only while Knob's values match the first five of RecMenu;
// reordering either enum would open the wrong dropdown.
RecMenu knob_menu(Knob knob) { return static_cast<RecMenu>(static_cast<std::uint8_t>(knob)); }

std::string_view rec_menu_name(RecMenu menu) {
  switch (menu) {
    case RecMenu::screen: return "screen";
    case RecMenu::camera: return "camera";
    case RecMenu::mic: return "mic";
    case RecMenu::script: return "script";
    case RecMenu::prompter: return "prompter";
    case RecMenu::destination: return "destination";
    case RecMenu::kit: return "kit";
  }
  return "screen";
}

bool toggle_menu(RecRoomUi& room, RecMenu menu) {
  // Closing leaves the opening count and the window list alone.
  if (room.menu == menu) {
    room.menu.reset();
    return false;
  }
  room.menu = menu;
  ++room.menu_opens;
  room.windows_open = false;
  return true;
}

bool set_level(RecRoomUi& room, ControlLevel level, bool idle, std::chrono::steady_clock::time_point now) {
  // Both refusals come before any write, so a refused change leaves the open dropdown and the
  // counters untouched.
  if (!idle || level == room.level) return false;
  // Must run before the level is overwritten, as it keeps the old one. During a running slide it
  // starts over from the level that slide was heading to.
  room.slide = LevelSlide{room.level, now};
  room.level = level;
  ++room.slides;
  room.menu.reset();
  return true;
}

}  // namespace corvelin::app::record
