#pragma once
// The render queue under the timeline's render button, listing every graphic that is not simply ready, and
// the render card over one clip with its state and the actions that fit it. Both show only while a project
// is open; the queue paints above the other popovers.

#include <optional>

#include "app/editor/render_actions.h"
#include "app/render_view/render_ui.h"
#include "ui/element_tree/element.h"

namespace corvelin::ui {
template <class T>
class Context;
}  // namespace corvelin::ui

namespace corvelin::app::editor {

class Editor;

// What the render button calls: opens the queue, or closes it when open, and redraws.
void toggle_render_queue(Editor& e, ui::Context<Editor>& cx);

// One row of the queue: its swatch, title, detail, progress bar and a button for each of its actions
// ("queue-{action}-{key}"), each running `render_act` on the row.
ui::AnyElement queue_row(const Editor& e, const render_view::RenderRow& row, ui::Context<Editor>& cx);

std::optional<ui::AnyElement> render_queue(Editor& e, ui::Context<Editor>& cx);
std::optional<ui::AnyElement> render_card(Editor& e, ui::Context<Editor>& cx);

}  // namespace corvelin::app::editor
