#include "app/create_view/create_view_parts.h"

namespace corvelin::app::editor::create_view {

std::string progress_line(const create::CreateUi& ui) {
  return library_tabs::generate::progress_line(ui.panel.progress);
}

std::vector<std::string> text_rows(std::string_view text) {
  std::vector<std::string> rows;
  while (true) {
    const std::size_t end = text.find('\n');
    std::string_view row = text.substr(0, end);
    if (row.ends_with('\r')) row.remove_suffix(1);
    rows.emplace_back(row);
    if (end == std::string_view::npos) return rows;
    text.remove_prefix(end + 1);
  }
}

}  // namespace corvelin::app::editor::create_view
