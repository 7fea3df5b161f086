#pragma once
// One inspector row drawn by its kind: sliders, segments, switches, swatches, tiles, chips, steppers,
// text boxes, facts, actions and notes, each control with its element id and named mark. A row keeps no
// state: its listeners capture copies of the field, the panel's targets and the value shown, and commit
// through the editor's one door. A locked row is dimmed and has no listeners.

#include <string>

#include "app/editor/editor.h"
#include "app/inspector/panel.h"
#include "ui/core/context.h"
#include "ui/element_tree/element.h"
#include "ui/elements/styled_element.h"
#include "ui/window/window.h"

namespace corvelin::app::editor::inspector_view {

ui::AnyElement row_view(Editor& e, const inspector::Row& row, const inspector::Panel& panel, bool locked,
                        ui::Window& window, ui::Context<Editor>& cx);

// A chip with the id and its named mark; the caller adds the click.
ui::Div chip(std::string id, std::string label, bool selected, const Editor& e);

// One of the move-up, move-down and take-out buttons of a template list's item.
ui::AnyElement list_item_button(Editor& e, const inspector::Panel& panel, const inspector::TemplateControl& control,
                                std::string icon, std::string tooltip, bool enabled, ui::Context<Editor>& cx);

}  // namespace corvelin::app::editor::inspector_view
