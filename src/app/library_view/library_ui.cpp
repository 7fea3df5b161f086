#include "app/library_view/library_ui.h"

namespace corvelin::app::library_view {

std::optional<RailTab> tab_from_key(std::string_view) { return std::nullopt; }

LibraryUi LibraryUi::create(bool folded, RailTab tab, std::optional<double> width) {
  return {folded, tab, width, false};
}

}  // namespace corvelin::app::library_view
