/*
 * Builds the menu bar as plain data and hands it to the desktop layer. Three small templates make
 * the entries from action types: one takes a given title, one looks the title up in the shortcut
 * table, and one joins a verb to the next step's name. The bar is never patched, so a changed step
 * or updater flag shows only after set_menus runs again.
 */
#include "app/editor/menus/set_menus.h"

#include <atomic>
#include <memory>
#include <utility>

#include <fmt/format.h>

#include "app/editor/actions/actions.h"
#include "app/shell/model/product_name.h"
#include "app/shell/model/updater_state.h"
#include "app/shell/shortcuts/shortcut_table.h"

namespace corvelin::app::editor {
namespace {

// Counted in characters, not bytes; the ellipsis comes on top, so a cut title has 81.
constexpr std::size_t kLongestStep = 80;

template <class A>
ui::MenuItem entry(std::string title, bool disabled = false) {
  return ui::MenuAction{std::move(title), std::make_shared<const A>(), disabled};
}

// The entry titled as the shortcut table's menu path has it.
template <class A>
ui::MenuItem titled() {
  // The shortcut table is asked without this prefix, so an action used here needs a name that
  // begins with it: exactly that many characters are dropped, unchecked.
  constexpr std::string_view prefix = "corvelin::";
  return entry<A>(std::string(shortcuts::menu_words(A::kName.substr(prefix.size()))));
}

// With no step the bare verb stays in the menu, disabled; with a step named "Trim" the entry reads
// "Undo Trim" and can be chosen.
template <class A>
ui::MenuItem step_entry(std::string_view verb, const std::optional<std::string>& step) {
  auto action = std::make_shared<const A>();
  if (!step) return ui::MenuAction{std::string(verb), std::move(action), true};
  return ui::MenuAction{fmt::format("{} {}", verb, step_title(*step)), std::move(action), false};
}

// In UTF-8 the bytes after a character's first have 10 as their top bits. "é" is C3 A9: C3 masks
// to C0 and starts a character, A9 masks to 80 and continues it.
bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

std::string step_title(std::string_view name) {
  std::string title;
  title.reserve(name.size());
  std::size_t characters = 0;
  for (char c : name) {
    // A character starts at every byte that does not continue one, so a cut never splits a sequence.
    if (!is_continuation(c) && ++characters > kLongestStep) {
      // Reached only when an 81st character starts, so a name of exactly 80 is returned whole.
      title += "…";
      return title;
    }
    title += (c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') ? ' ' : c;
  }
  return title;
}

// Tests find the Edit menu, the undo and redo entries and the update entry by index, so moving
// them here means changing those tests too.
std::vector<ui::Menu> menu_bar(const std::optional<std::string>& undo, const std::optional<std::string>& redo,
                               bool ready) {
  using namespace actions;
  std::vector<ui::Menu> menus;
  menus.push_back({std::string(kProductName),
                   {titled<ToggleSettings>(), entry<CheckForUpdates>("Check for Updates…", !ready), ui::MenuSeparator{},
                    titled<Quit>()}});
  menus.push_back({"File",
                   {titled<Open>(), entry<ImportKit>("Import Kit…"), ui::MenuSeparator{}, titled<ToggleExport>(),
                    ui::MenuSeparator{}, titled<CloseProject>()}});
  menus.push_back(
      {"Edit",
       {step_entry<Undo>("Undo", undo), step_entry<Redo>("Redo", redo), ui::MenuSeparator{}, titled<DeleteSelection>(),
        titled<SplitAtPlayhead>(), ui::MenuSeparator{}, titled<AddZoom>(), titled<AddLayout>(), titled<AutoZoom>()}});
  menus.push_back({"Record",
                   {titled<RecordNow>(), titled<RecordPauseResume>(), titled<RecordChapter>(), titled<RecordRetake>(),
                    titled<RecordMarker>()}});
  menus.push_back(
      {"View",
       {titled<ShowRecordRoom>(), titled<ShowEditRoom>(), ui::MenuSeparator{}, titled<ModeEdit>(), titled<ModeColour>(),
        titled<ModeSound>(), titled<ModeGraphics>(), ui::MenuSeparator{}, titled<ToggleAgent>()}});
  return menus;
}

void set_menus(const std::optional<std::string>& undo, const std::optional<std::string>& redo, ui::App& app) {
  // The updater's flag is read at this moment; if it turns true later, the entry stays disabled
  // until the next call.
  ui::set_menus(app, menu_bar(undo, redo, updates_ready()));
}

bool updates_ready() { return updater::UPDATES_READY.load(std::memory_order_acquire); }

}  // namespace corvelin::app::editor
