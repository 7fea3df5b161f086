#pragma once
// The Library panel beside the timeline and the project library's sheets. The panel's state: its tab and
// sub-tabs, fold and width, the rail's marker and focus, the shared search text and the picked item. Its
// animations are functions of their start instant and now, so a missed frame only skips ahead.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/kit_editor/new_project.h"
#include "app/library/library_actions.h"
#include "app/library_tabs/items.h"
#include "app/library_tabs/posters/poster_cache.h"
#include "app/library_tabs/saved_templates_cache.h"
#include "ui/core/entity.h"
#include "ui/core/subscription.h"
#include "ui/elements/scroll.h"
#include "ui/style/geometry.h"
#include "ui/text_input/text_input.h"
#include "ui/window/focus.h"

namespace corvelin::app::library_view {

using library_tabs::Tab;
using Instant = std::chrono::steady_clock::time_point;

// The rail's width beside the panel.
inline constexpr float kRailWidth = 56;
inline constexpr Tab kScriptTab = Tab::Script;
inline constexpr Tab kGraphicsTab = Tab::Graphics;
// "Media", "Script", … "Brands".
std::string_view library_tab_name(Tab tab);
// The tab's first sub-tab: "All", "Lines", "Titles", "Effects", "Brand blocks", "Music", "All kits".
std::string_view default_group(Tab tab);
// The grey words the search field shows while empty.
std::string_view search_placeholder(Tab tab);

// A tab with a sub-tab of it.
struct LibraryPlace {
  Tab tab = Tab::Media;
  std::string group;

  friend bool operator==(const LibraryPlace&, const LibraryPlace&) = default;
};

// What a click on a rail button did.
enum class RailClick : std::uint8_t { Switched, Folded, Opened };

// The rail's orange marker at an instant: its top within the rail, its opacity, and whether it still moves.
struct RailMarker {
  float y = 0;
  float opacity = 0;
  bool moving = false;

  friend bool operator==(const RailMarker&, const RailMarker&) = default;
};

// The stored width within 180..460; 276 when none or not a number.
float library_width(std::optional<double> stored);

// The marker's resting place beside a button: 10 px above the first, 44 px a button, centred on its 40 px.
float marker_y(Tab tab);

// The panel's search field with the subscription that follows its text.
struct SearchInput {
  ui::Entity<ui::TextInput> input;
  ui::Subscription subscription;
};

// The transcript's words cleaned for the said-word search, kept while the pane holds the same words.
struct CleanedWords {
  const void* source = nullptr;
  std::vector<std::string> words;
};

// The groups the item list last showed and each item's row mark, kept while the list shows the same project
// snapshot, sub-tab and search text, where those alone decide the groups. The snapshot is watched, not held,
// so that the list keeps no project alive.
struct KeptGroups {
  std::weak_ptr<const Project> project;
  Tab tab = Tab::Media;
  std::string sub;
  std::string query;
  std::vector<library_tabs::Group> groups;
  std::vector<std::vector<std::string>> row_marks;  // by group, then by item
};

// What the sub-strip's painted watcher shares with the frame that drew it: the offset the fades were drawn
// for, and the label of a button still to be brought into view once it has been laid out.
struct StripWatch {
  float drawn = 0;
  std::optional<std::string> reveal;
};

struct LibraryUi {
  Tab group = Tab::Media;
  bool folded = false;
  std::optional<double> width;  // none: never stored, the panel's own 276
  bool width_dragged = false;   // the edge was dragged since the width was last saved
  // The narrow-window fold: whether the room check folded the panel itself (only then does it bring it
  // back), whether the user opened it although it does not fit, and what the last check found.
  bool folded_by_check = false;
  bool kept_open = false;
  bool fits = true;
  float seen_window_width = 0;
  // The shell's fold animation: when it started (none: none runs) and the width it started from.
  std::optional<Instant> fold_start;
  float fold_from = 0;
  // The marker's animation: when it started and where from.
  std::optional<Instant> marker_started;
  float marker_from_y = 0;
  float marker_from_opacity = 0;
  // One focus handle per rail entry, made by the first frame that draws the rail and kept for the
  // editor's life: the rail's keys move the keyboard among them.
  std::vector<ui::FocusHandle> rail_focus;
  // The sub-tab chosen per tab; a tab without an entry shows its first.
  std::map<Tab, std::string> sub_tabs;
  // The panel's one search text, as typed; every body filters with it.
  std::string query;
  std::optional<SearchInput> search_input;
  std::optional<Tab> placeholder_group;     // whose placeholder the field shows
  std::optional<std::string> library_item;  // the item whose card the inspector shows
  std::set<std::string> picked_selection;   // the timeline's selection when it was picked
  ui::ScrollHandle body_scroll;
  ui::ScrollHandle strip_scroll;
  std::optional<std::pair<Tab, std::string>> strip_shown;  // last brought into view
  std::shared_ptr<StripWatch> strip_watch = std::make_shared<StripWatch>();
  std::shared_ptr<CleanedWords> cleaned = std::make_shared<CleanedWords>();
  std::shared_ptr<KeptGroups> kept_groups = std::make_shared<KeptGroups>();
  // Each item row's bounds as last laid out, by its mark: a row out of view stands as a spacer of the height
  // it had, so only the rows near the view are built.
  std::shared_ptr<std::map<std::string, ui::Bounds>> row_bounds = std::make_shared<std::map<std::string, ui::Bounds>>();
  // Made by the Templates tab's first draw, then kept for the editor's life.
  std::optional<library_tabs::posters::PosterCache> posters;
  // What the Templates tab's saved groups read; writers of templates here call its `changed`.
  library_tabs::SavedTemplatesCache saved_templates;

  // Folded, on the group, at the saved width (a width that is not a number counts as none; any other is
  // held within 180..460).
  static LibraryUi create(bool folded, Tab group, std::optional<double> width);

  RailMarker marker_now(Instant now, bool reduced) const;

  // A rail click: opens a folded panel on the tab, folds the panel on its own tab, else switches. `shown` is
  // the width the shell shows now, where a fold animation starts from.
  RailClick click(Tab tab, float shown, Instant now, bool reduced);
  // Shows the tab, and the sub-tab when it is one of the tab's; the fold stays.
  void go_to(Tab tab, std::string_view sub_tab, Instant now, bool reduced);
  // The window-fit rule folding or opening the panel, from the width shown now.
  void room_fold(bool fold, float shown, Instant now, bool reduced);
  // The panel's search field has the keyboard.
  bool searching() const;
  // The tab whose rail button has the keyboard.
  std::optional<Tab> focused_rail(const ui::Window& window) const;

  // The chosen sub-tab of the tab, else its first.
  std::string_view sub_tab_of(Tab tab) const;
  std::string_view sub_tab() const { return sub_tab_of(group); }
  LibraryPlace place() const { return LibraryPlace{group, std::string(sub_tab())}; }

 private:
  void restart_marker(Instant now, bool reduced);
};

// Where the rail's keys move the keyboard: from the focused button one step on, wrapping round the seven;
// without a focused button, to the shown tab's.
Tab rail_step(std::optional<Tab> focused, Tab shown, int step);

// A library project whose name is being changed: its package, the field holding the new name and the
// last refusal, shown under the field until the text changes.
struct Renaming {
  std::filesystem::path package;
  std::optional<std::string> error;
  std::shared_ptr<ui::TextField> input;
};

// What a project card shows beside its entry: the package's title and its poster picture.
using Card = library::ProjectCard;

struct ManageUi {
  std::optional<Renaming> renaming;
  std::optional<std::filesystem::path> trash_target;  // waits for the move to the Trash to be confirmed
  // The cards by package, compared part by part; replaced whole by each finished read.
  std::map<std::filesystem::path, Card> cards;
  bool reading = false;      // a card read runs
  bool duplicating = false;  // a duplicate runs; another waits for it to end
};

// The New project sheet: its model, the title field made on its first draw, and whether Create runs.
struct NewProjectUi {
  library::NewProjectSheet sheet;
  std::shared_ptr<ui::TextField> title_input;
  bool creating = false;
};

// The context menu of a timeline clip: the clip and the window point of the right press that opened it.
struct ClipMenu {
  std::string clip;
  ui::Point at;
};

// One thing a graphic being saved as a template can leave to be filled in each time it is placed.
struct SaveCandidate {
  std::string id;
  std::string label;
  std::string kind;
  std::string value;
};

// The Save as Template sheet: the clip, the name the dry run proposed, what it offered to keep fillable, the
// kit the project follows, the last refusal, the name field (made on the first draw), the candidates kept,
// the destination and whether a save runs.
struct SaveSheet {
  std::string clip;
  std::string name;
  std::vector<SaveCandidate> candidates;
  std::optional<std::string> kit_name;
  std::optional<std::string> error;
  std::shared_ptr<ui::TextField> name_input;
  std::set<std::string> kept;
  bool to_kit = false;
  bool saving = false;
};

// A saved template being given a new name: its id, its name when the sheet opened, the field (made on the
// first draw) and the last refusal.
struct TemplateRenaming {
  std::string template_id;
  std::string name;
  std::shared_ptr<ui::TextField> input;
  std::optional<std::string> error;
};

struct TemplatesUi {
  std::optional<ClipMenu> clip_menu;
  std::optional<SaveSheet> save_sheet;
  std::optional<TemplateRenaming> renaming;
  // "saved {id}", "renamed {id} {name}" or "deleted {id}": the last change, for the driver's dump.
  std::optional<std::string> last_action;
};

}  // namespace corvelin::app::library_view
