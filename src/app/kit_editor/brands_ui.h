#pragma once
// What the editor keeps of the Brands tab and the kit editor sheet while it runs: the kit rows as last read
// and the key they were read under, the one open row with its confirmation, apply preview and export sheet,
// the Brands message, the last import and draft, the flags of the background work, the "Graphics here"
// switch and the slider being dragged. Lives as long as the editor; nothing of it is written to settings.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "api/kits/kit_export.h"
#include "app/kit_editor/kit_editor.h"
#include "app/kit_editor/kit_rows.h"

namespace corvelin::text {
struct FontFamilies;
}

namespace corvelin::ui {
struct TextField;
}

namespace corvelin::app::player {
class Player;
}

namespace corvelin::app::kit_editor {

// The last Apply preview, shown under its kit's row: the lines it would set, or the engine's refusal.
struct ApplyPreview {
  std::string kit;
  std::variant<std::vector<std::string>, std::string> outcome;
};

// The export sheet under its kit's row: the plan, or why it could not be made.
struct ExportSheet {
  std::string kit;
  std::variant<KitExportResult, std::string> plan;
};

struct LastImport {
  std::string outcome;  // "newKit", …, or "refused"
  std::string kit;      // "-" for a refused file
};

struct Drafted {
  std::string kit;
  std::string name;
};

// The key the rows were read under: the open project's kit reference text and the generation.
struct RowsKey {
  std::optional<std::string> kit_ref;
  std::uint64_t generation = 0;

  friend bool operator==(const RowsKey&, const RowsKey&) = default;
};

// What a value under the pointer does to the kit.
using BarSetter = std::shared_ptr<const std::function<void(KitEditor&, double)>>;

// A slider of the kit sheet being dragged: the bar's key, its ends and what a value does to the kit.
struct BarDrag {
  std::string key;
  double minimum = 0;
  double maximum = 1;
  BarSetter setter;
};

// The kit sheet's open font picker: the kit font it sets ("heading", "body" or "captions"), the families
// taken when it opened (its list and its Enter search these, not a fresh list) and its search field.
// Dropping it drops the field, and with the field its handlers.
struct FontPick {
  std::string role;
  std::shared_ptr<const text::FontFamilies> families;
  std::shared_ptr<ui::TextField> search;
};

// The kit sound being previewed: its name (the sound row's role), the generation that tells one preview
// from the next, and its player once the sound is ready; none while it is being made ready. Dropping the
// preview drops the player, and with it the sound stops.
struct SoundPreview {
  std::string name;
  std::uint64_t generation = 0;
  std::shared_ptr<player::Player> player;
};

struct BrandsUi {
  std::optional<KitEditor> sheet;  // the open kit editor sheet's model; none while it is closed
  std::optional<ApplyPreview> apply_preview;
  std::vector<KitRow> rows;
  bool rows_read = false;  // the rows were read at least once
  std::optional<std::string> open_row;
  std::optional<std::string> pending_delete;
  std::optional<std::string> message;
  std::optional<Drafted> drafted;
  std::optional<ExportSheet> export_sheet;
  std::optional<LastImport> last_import;
  std::optional<RowsKey> rows_key;  // none: stale, the next draw reads the rows
  std::uint64_t rows_generation = 0;
  std::map<std::string, std::shared_ptr<ui::TextField>> inputs;  // the sheet's text inputs, by field key
  std::map<std::string, std::shared_ptr<ui::TextField>> areas;   // its direction texts, by heading
  std::optional<FontPick> font_pick;
  std::optional<SoundPreview> sound;
  bool drafting = false;
  bool busy = false;  // an import or an export runs
  bool graphics_here = false;
  std::optional<BarDrag> bar_drag;
  // When Replay was last pressed on the dispatcher's clock: the kit preview's title plays in from then.
  // None before the first press, which shows the title at rest.
  std::optional<std::chrono::steady_clock::time_point> motion_started;
  // The render key of the kit the Graphics section's posters were last asked for; none until then.
  std::optional<std::string> posters_key;

  // After anything that changed the library: the next draw reads the rows again.
  void library_changed() {
    ++rows_generation;
    rows_key.reset();
  }
};

}  // namespace corvelin::app::kit_editor
