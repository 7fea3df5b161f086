/*
 * Remembers which Library tab is shown and the group last chosen for each tab, falling back to
 * fixed tables.
 */
#include "app/library_view/library_ui.h"

#include <array>
#include <utility>

namespace corvelin::app::library_view {

namespace {
// Indexed by tab number, so the order here must agree with kScriptTab and kGraphicsTab.
constexpr std::array<std::string_view, 7> kTabNames{"Media", "Script", "Text", "Effects", "Graphics", "Audio", "Brands"};
constexpr std::array<std::string_view, 7> kDefaultGroups{"All",          "Lines", "Titles",  "Effects",
                                                         "Brand blocks", "Music", "All kits"};
}  // namespace

std::string_view library_tab_name(std::uint8_t tab) { return tab < kTabNames.size() ? kTabNames[tab] : "-"; }
std::string_view default_group(std::uint8_t tab) { return tab < kDefaultGroups.size() ? kDefaultGroups[tab] : ""; }

void LibraryUi::go_to(std::uint8_t tab, std::string group) {
  shown = tab;
  groups[tab] = std::move(group);
}

LibraryPlace LibraryUi::place() const {
  // A fresh LibraryUi answers tab 1 with "Words", preset in groups, not the table's "Lines"; tab 2
  // falls back to "Titles".
  const auto found = groups.find(shown);
  return LibraryPlace{shown, found != groups.end() ? found->second : std::string(default_group(shown))};
}

std::optional<RailTab> tab_from_key(std::string_view) { return std::nullopt; }

LibraryUi LibraryUi::create(bool folded, RailTab tab, std::optional<double> width) {
  // Fields not set below keep their in-class defaults, so the Script tab starts as the shown one.
  LibraryUi ui;
  ui.folded = folded;
  ui.tab = tab;
  ui.width = width;
  return ui;
}

}  // namespace corvelin::app::library_view
