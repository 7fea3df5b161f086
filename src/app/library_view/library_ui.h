#pragma once
// The Library panel beside the timeline and the project library's sheets: the start values the settings
// give them. The panel's width, once its edge has been dragged, is saved by the editor.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/style/geometry.h"
#include "ui/window/focus.h"

namespace corvelin::ui {
struct TextField;
}

namespace corvelin::app::library_view {

// A tab of the library rail. Until the rail is built only its first tab exists.
struct RailTab {
  friend bool operator==(const RailTab&, const RailTab&) = default;
};

// The tab a settings key names; none for a key no tab has.
std::optional<RailTab> tab_from_key(std::string_view key);

// The Library's tabs by number: 0 Media, 1 Script, 2 Text, 3 Effects, 4 Graphics, 5 Audio, 6 Brands.
inline constexpr std::uint8_t kScriptTab = 1;
inline constexpr std::uint8_t kGraphicsTab = 4;
// "Media", "Script", … ; "-" past the last tab.
std::string_view library_tab_name(std::uint8_t tab);
// The first group of the tab: "All", "Lines", "Titles", "Effects", "Brand blocks", "Music", "All kits".
std::string_view default_group(std::uint8_t tab);

// A tab with a group of it.
struct LibraryPlace {
  std::uint8_t tab = kScriptTab;
  std::string group;

  friend bool operator==(const LibraryPlace&, const LibraryPlace&) = default;
};

struct LibraryUi {
  bool folded = false;
  RailTab tab;
  std::optional<double> width;  // none: the panel's own default
  bool width_dragged = false;   // the edge was dragged since the width was last saved
  // The narrow-window fold: whether the room check folded the panel itself (only then does it bring it
  // back), whether the user opened it although it does not fit, and what the last check found.
  bool folded_by_check = false;
  bool kept_open = false;
  bool fits = true;
  float seen_window_width = 0;
  // The shell's fold animation: when it started (none: none runs) and the width it started from.
  std::optional<std::chrono::steady_clock::time_point> fold_start;
  float fold_from = 0;
  // One focus handle per rail entry, made by the first frame that draws the rail and kept for the
  // editor's life: the rail's keys move the keyboard among them.
  std::vector<ui::FocusHandle> rail_focus;
  // Until the panel's own tabs are built, what it was last sent to and the group it remembers per tab; the
  // stand-in shows the Script tab's words.
  std::uint8_t shown = kScriptTab;
  std::map<std::uint8_t, std::string> groups{{kScriptTab, "Words"}};
  // The panel's one search text, as typed; the bodies filter with it.
  std::string query;

  // Shows the tab on the group and remembers the group for the tab.
  void go_to(std::uint8_t tab, std::string group);
  // The shown tab with its remembered group, or the tab's default group.
  LibraryPlace place() const;

  static LibraryUi create(bool folded, RailTab tab, std::optional<double> width);
};

// A library project whose name is being changed: its package, the field holding the new name and the
// last refusal, shown under the field until the text changes.
struct Renaming {
  std::filesystem::path package;
  std::optional<std::string> error;
  std::shared_ptr<ui::TextField> input;
};

struct ManageUi {
  bool open = false;
  std::optional<Renaming> renaming;
  std::optional<std::filesystem::path> trash_target;  // waits for the move to the Trash to be confirmed
  std::map<std::filesystem::path, std::string> titles;  // the project cards' titles by package
};

struct NewProjectUi {
  bool open = false;
};

// The context menu of a timeline clip: the clip and the window point of the right press that opened it.
struct ClipMenu {
  std::string clip;
  ui::Point at;
};

struct TemplatesUi {
  std::optional<ClipMenu> clip_menu;
};

}  // namespace corvelin::app::library_view
