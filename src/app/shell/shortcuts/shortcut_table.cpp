/*
 * Holds the shortcuts as one constant table and answers questions about its rows. A row carries
 * two key strings, an optional menu path, an action, a description and a scope. key_bindings takes
 * the rows that editor_rows keeps and binds their mac strings in the context key_context gives,
 * while search walks ALL itself and reads display_name as part of a row's text. Positions matter:
 * the tests refer to rows by the numbers at the line ends, so a row put in the middle shifts the
 * ones after it.
 */
#include "app/shell/shortcuts/shortcut_table.h"

#include "app/shell/shortcuts/readable.h"

namespace corvelin::app::shortcuts {
namespace {

// menu_words cuts paths at this exact text, spaces included, so a path in the table written with
// another separator would come back whole.
constexpr std::string_view kMenuSeparator = " › ";
// Must equal the action of row 55. If the two differed, editor_rows would keep that row and
// key_bindings would fail unless an action was registered under its name.
constexpr std::string_view kGallery = "ShowGallery";

}  // namespace

// clang-format off
constexpr std::array<Shortcut, 56> ALL{{
    {"cmd-o", "ctrl-o", "File › Open…", "Open", "Open a project", ShortcutScope::everywhere},  // 0
    {"cmd-w", "ctrl-w", "File › Close Project", "CloseProject", "Close the project", ShortcutScope::everywhere},  // 1
    {"cmd-q", "ctrl-q", "Nimbrello › Quit Nimbrello", "Quit", "Quit Nimbrello", ShortcutScope::everywhere},  // 2
    {"space", "space", std::nullopt, "PlayPause", "Play or pause", ShortcutScope::edit_room},  // 3
    {"j", "j", std::nullopt, "ShuttleBack", "Play backwards (again: faster)", ShortcutScope::edit_room},  // 4
    {"k", "k", std::nullopt, "Stop", "Stop", ShortcutScope::edit_room},  // 5
    {"l", "l", std::nullopt, "ShuttleForward", "Play forwards (again: faster)", ShortcutScope::edit_room},  // 6
    {"left", "left", std::nullopt, "FrameBack", "A frame back", ShortcutScope::edit_room},  // 7
    {"right", "right", std::nullopt, "FrameForward", "A frame forward", ShortcutScope::edit_room},  // 8
    {"home", "home", std::nullopt, "GoToStart", "Go to the start", ShortcutScope::edit_room},  // 9
    {"end", "end", std::nullopt, "GoToEnd", "Go to the end", ShortcutScope::edit_room},  // 10
    {"cmd-1", "ctrl-1", "View › Edit", "ModeEdit", "Edit mode", ShortcutScope::edit_room},  // 11
    {"cmd-2", "ctrl-2", "View › Colour", "ModeColour", "Colour mode", ShortcutScope::edit_room},  // 12
    {"cmd-3", "ctrl-3", "View › Sound", "ModeSound", "Sound mode", ShortcutScope::edit_room},  // 13
    {"cmd-4", "ctrl-4", "View › Graphics", "ModeGraphics", "Graphics mode", ShortcutScope::edit_room},  // 14
    {"v", "v", std::nullopt, "SelectTool", "The select tool", ShortcutScope::edit_room},  // 15
    {"b", "b", std::nullopt, "BladeTool", "The blade tool", ShortcutScope::edit_room},  // 16
    {"n", "n", std::nullopt, "ToggleSnap", "Snap on or off", ShortcutScope::edit_room},  // 17
    {"backspace", "backspace", "Edit › Delete", "DeleteSelection", "Delete the selection", ShortcutScope::edit_room},  // 18
    {"delete", "delete", "Edit › Delete", "DeleteSelection", "Delete the selection", ShortcutScope::edit_room},  // 19
    {"cmd-k", "ctrl-k", "Edit › Split at Playhead", "SplitAtPlayhead", "Split at the playhead", ShortcutScope::edit_room},  // 20
    {"alt-cmd-z", "ctrl-alt-z", "Edit › Add Zoom", "AddZoom", "Add a zoom at the playhead", ShortcutScope::edit_room},  // 21
    {"alt-cmd-l", "ctrl-alt-l", "Edit › Add Layout", "AddLayout", "Add a layout change at the playhead", ShortcutScope::edit_room},  // 22
    {"alt-shift-cmd-z", "ctrl-alt-shift-z", "Edit › Auto Zoom…", "AutoZoom", "Auto Zoom from the cursor log's clicks", ShortcutScope::edit_room},  // 23
    {"h", "h", std::nullopt, "HoldBefore", "Hold in Sound mode to hear the voice without its chain", ShortcutScope::edit_room},  // 24
    {"h", "h", std::nullopt, "HoldBefore", "Hold to hear the mic monitor without the kit's voice chain", ShortcutScope::record_room},  // 25
    {"cmd-z", "ctrl-z", "Edit › Undo", "Undo", "Undo", ShortcutScope::edit_room},  // 26
    {"cmd-shift-z", "ctrl-shift-z", "Edit › Redo", "Redo", "Redo", ShortcutScope::edit_room},  // 27
    {"cmd-shift-a", "ctrl-shift-a", "View › Agent Panel", "ToggleAgent", "Show or hide the agent panel", ShortcutScope::everywhere},  // 28
    {"cmd-j", "ctrl-j", "View › Agent Panel", "ToggleAgent", "Show or hide the agent panel", ShortcutScope::everywhere},  // 29
    {"cmd-e", "ctrl-e", "File › Export…", "ToggleExport", "Open or close the Export sheet", ShortcutScope::everywhere},  // 30
    {"cmd-,", "ctrl-,", "Nimbrello › Settings…", "ToggleSettings", "Open or close Settings", ShortcutScope::everywhere},  // 31
    {"cmd-shift-r", "ctrl-shift-r", "Record › Record or Stop (no count)", "RecordNow", "Record with no count, or Stop", ShortcutScope::record_room},  // 32
    {"cmd-shift-p", "ctrl-shift-p", "Record › Pause or Resume Recording", "RecordPauseResume", "Pause or resume the take", ShortcutScope::record_room},  // 33
    {"cmd-right", "ctrl-right", "Record › Next Chapter", "RecordChapter", "Next chapter", ShortcutScope::record_room},  // 34
    {"cmd-shift-t", "ctrl-shift-t", "Record › Retake Chapter", "RecordRetake", "Retake the chapter", ShortcutScope::record_room},  // 35
    {"cmd-shift-m", "ctrl-shift-m", "Record › Drop Marker", "RecordMarker", "Drop a marker", ShortcutScope::record_room},  // 36
    {"escape", "escape", std::nullopt, "CancelCountdown", "End the count", ShortcutScope::record_room},  // 37
    {"alt-cmd-1", "ctrl-alt-1", std::nullopt, "LibraryMedia", "The library's Media tab", ShortcutScope::edit_room},  // 38
    {"alt-cmd-2", "ctrl-alt-2", std::nullopt, "LibraryScript", "The library's Script tab", ShortcutScope::edit_room},  // 39
    {"alt-cmd-3", "ctrl-alt-3", std::nullopt, "LibraryText", "The library's Text tab", ShortcutScope::edit_room},  // 40
    {"alt-cmd-4", "ctrl-alt-4", std::nullopt, "LibraryEffects", "The library's Effects tab", ShortcutScope::edit_room},  // 41
    {"alt-cmd-5", "ctrl-alt-5", std::nullopt, "LibraryGraphics", "The library's Graphics tab", ShortcutScope::edit_room},  // 42
    {"alt-cmd-6", "ctrl-alt-6", std::nullopt, "LibraryAudio", "The library's Audio tab", ShortcutScope::edit_room},  // 43
    {"alt-cmd-7", "ctrl-alt-7", std::nullopt, "LibraryBrands", "The library's Brands tab (brand kits)", ShortcutScope::edit_room},  // 44
    {"tab", "tab", std::nullopt, "FocusLibraryRail", "Put the keyboard on the library's rail", ShortcutScope::edit_room},  // 45
    {"shift-tab", "shift-tab", std::nullopt, "FocusLibraryRail", "Put the keyboard on the library's rail", ShortcutScope::edit_room},  // 46
    {"down", "down", std::nullopt, "RailNext", "The next tab", ShortcutScope::library_rail},  // 47
    {"up", "up", std::nullopt, "RailPrevious", "The tab before", ShortcutScope::library_rail},  // 48
    {"tab", "tab", std::nullopt, "RailNext", "The next tab", ShortcutScope::library_rail},  // 49
    {"shift-tab", "shift-tab", std::nullopt, "RailPrevious", "The tab before", ShortcutScope::library_rail},  // 50
    {"enter", "enter", std::nullopt, "RailActivate", "Open the tab (or fold it)", ShortcutScope::library_rail},  // 51
    {"space", "space", std::nullopt, "RailActivate", "Open the tab (or fold it)", ShortcutScope::library_rail},  // 52
    {"escape", "escape", std::nullopt, "RailLeave", "Give the keyboard back", ShortcutScope::library_rail},  // 53
    {"cmd-f", "ctrl-f", std::nullopt, "SettingsSearch", "Search the settings", ShortcutScope::settings_dialog},  // 54
    {"cmd-alt-g", "ctrl-alt-g", std::nullopt, "ShowGallery", "The controls gallery", ShortcutScope::everywhere, true},  // 55
}};
// clang-format on

std::optional<std::string_view> key_context(ShortcutScope scope) {
  // These are the context names the bindings' predicates start with. predicate_of adds to them:
  // row 25 starts as "RecordRoom" and ends as "RecordRoom && !RecordTyping && !TextInput &&
  // !TextArea". With no value, the binding gets no predicate and holds in any context.
  switch (scope) {
    case ShortcutScope::everywhere: return std::nullopt;
    case ShortcutScope::edit_room: return "Editor";
    case ShortcutScope::record_room: return "RecordRoom";
    case ShortcutScope::library_rail: return "LibraryRail";
    case ShortcutScope::settings_dialog: return "SettingsDialog";
  }
  // A scope added without a case above would end here, and its keys would be bound everywhere.
  return std::nullopt;
}

// The words are searched as well as shown, so a new wording changes what search finds: "rail
// keyboard" reaches rows 47 to 53 only through the rail's name here.
std::string_view display_name(ShortcutScope scope) {
  switch (scope) {
    case ShortcutScope::everywhere: return "Everywhere";
    case ShortcutScope::edit_room: return "Edit room";
    case ShortcutScope::record_room: return "Recording room";
    case ShortcutScope::library_rail: return "The library's rail, with the keyboard on it";
    case ShortcutScope::settings_dialog: return "Settings";
  }
  return {};
}

// Keeps the table's order, which the bindings follow. The pointers lead into the table passed in,
// so it has to outlive them.
std::vector<const Shortcut*> editor_rows(std::span<const Shortcut> table) {
  std::vector<const Shortcut*> rows;
  rows.reserve(table.size());
  for (const Shortcut& row : table) {
    // Goes by the action's name, where search goes by debug_only; in ALL both leave out row 55
    // alone, which makes 55 rows of 56.
    if (row.action != kGallery) rows.push_back(&row);
  }
  return rows;
}

// The first row with the action decides, so rows that share an action need the same menu path, as
// the two for DeleteSelection have.
std::string_view menu_words(std::string_view action) {
  for (const Shortcut& row : ALL) {
    if (row.action != action) continue;
    // An action without a menu path, such as PlayPause, leaves the loop and ends with the empty
    // text.
    if (!row.menu) break;
    const std::size_t last = row.menu->rfind(kMenuSeparator);
    // Sizes are in bytes, and the separator takes 5, as › is three bytes in UTF-8. In "File ›
    // Open…" it is found at 4, so the words start at 9: "Open…". A path without a separator is
    // returned whole.
    return last == std::string_view::npos ? *row.menu : row.menu->substr(last + kMenuSeparator.size());
  }
  // These two actions have no row in ALL, so their words are kept here.
  if (action == "ShowEditRoom") return "Edit Room";
  if (action == "ShowRecordRoom") return "Record Room";
  return {};
}

// Reads the other column, which uses ctrl in place of cmd, because cmd has no word and would
// vanish: row 23 gives "Ctrl+Alt+Shift+Z", where its mac string would give "Alt+Shift+Z".
std::string key_words(const Shortcut& row) { return readable(row.other, false); }

}  // namespace corvelin::app::shortcuts
