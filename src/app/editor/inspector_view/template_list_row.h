#pragma once
// A graphic template's list variable: its header, each item as a value that starts typing with its move-up,
// move-down and take-out buttons, and the add action last.

#include "app/editor/editor.h"
#include "app/inspector/panel.h"
#include "ui/core/context.h"
#include "ui/element_tree/element.h"
#include "ui/window/window.h"

namespace corvelin::app::editor::inspector_view {

ui::AnyElement list_view(Editor& e, const inspector::Row::List& row, const inspector::Panel& panel, bool locked,
                         ui::Window& window, ui::Context<Editor>& cx);

}  // namespace corvelin::app::editor::inspector_view
