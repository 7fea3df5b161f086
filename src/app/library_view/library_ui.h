#pragma once
// The Library panel beside the timeline and the project library's sheets: the start values the settings
// give them. The panel's width, once its edge has been dragged, is saved by the editor.

#include <chrono>
#include <optional>
#include <string_view>
#include <vector>

#include "ui/window/focus.h"

namespace corvelin::app::library_view {

// A tab of the library rail. Until the rail is built only its first tab exists.
struct RailTab {
  friend bool operator==(const RailTab&, const RailTab&) = default;
};

// The tab a settings key names; none for a key no tab has.
std::optional<RailTab> tab_from_key(std::string_view key);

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

  static LibraryUi create(bool folded, RailTab tab, std::optional<double> width);
};

struct ManageUi {
  bool open = false;
};

struct NewProjectUi {
  bool open = false;
};

struct TemplatesUi {};

}  // namespace corvelin::app::library_view
