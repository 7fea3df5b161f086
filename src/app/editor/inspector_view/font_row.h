#pragma once
// The font row: closed, a button naming the field's family; clicked, a search input over the families
// that match what is typed. A picked family, or Enter on a search, commits it; the pick uses the editor's
// one inline edit, so opening it finishes any other edit and only one pick is ever open.

#include <string>

#include "app/editor/editor.h"
#include "app/inspector/panel.h"
#include "ui/core/context.h"
#include "ui/element_tree/element.h"
#include "ui/window/window.h"

namespace corvelin::app::editor::inspector_view {

ui::AnyElement font_row(Editor& e, const inspector::Row::Font& row, bool locked, ui::Window& window,
                        ui::Context<Editor>& cx);

// The named mark of a family's list item: the value with spaces and colons as "_".
std::string font_item_mark(const inspector::Field& field, const std::string& family);

}  // namespace corvelin::app::editor::inspector_view
