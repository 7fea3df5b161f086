#include "app/library_view/library_ui.h"

namespace corvelin::app::library_view {

std::optional<RailTab> tab_from_key(std::string_view) { return std::nullopt; }

LibraryUi LibraryUi::create(bool folded, RailTab tab, std::optional<double> width) {
  LibraryUi ui;
  ui.folded = folded;
  ui.tab = tab;
  ui.width = width;
  return ui;
}

}  // namespace corvelin::app::library_view
