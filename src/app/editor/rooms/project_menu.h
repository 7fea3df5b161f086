#pragma once
// How the start view's per-project menu moves between library rows: a chevron flips its own row's menu
// and moves an open menu to its row; a right press opens the row's menu wherever it was; a plain click on a
// row while a menu is open only closes it.

#include <cstddef>
#include <optional>

namespace corvelin::app::editor {

std::optional<std::size_t> after_chevron(std::optional<std::size_t> open, std::size_t row);
std::optional<std::size_t> after_right_press(std::optional<std::size_t> open, std::size_t row);

// Whether a click on a row opens its project; `open` is cleared when it only closed the menu.
bool row_click_opens(std::optional<std::size_t>& open);

}  // namespace corvelin::app::editor
