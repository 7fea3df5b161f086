/*
 * Plain steps on the open row's index, which the caller keeps; an empty optional means no menu is
 * open.
 */
#include "app/editor/rooms/project_menu.h"

namespace corvelin::app::editor {

std::optional<std::size_t> after_chevron(std::optional<std::size_t> open, std::size_t row) {
  // An empty optional never equals a row, so a closed menu opens at `row`.
  if (open == row) return std::nullopt;
  return row;
}

std::optional<std::size_t> after_right_press(std::optional<std::size_t>, std::size_t row) { return row; }

bool row_click_opens(std::optional<std::size_t>& open) {
  if (!open) return true;
  open.reset();
  return false;
}

}  // namespace corvelin::app::editor
