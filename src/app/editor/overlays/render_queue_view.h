#pragma once
// The render queue under the timeline's render button, listing every graphic that is not simply ready, and
// the render card over one clip with its state and the actions that fit it. Both show only while a project
// is open; the queue paints above the other popovers.

#include <optional>
#include <string_view>

#include "app/timeline/render_state.h"
#include "ui/element_tree/element.h"

namespace corvelin::ui {
template <class T>
class Context;
}  // namespace corvelin::ui

namespace corvelin::app::editor {

class Editor;

// What the render button calls: opens the queue, or closes it when open, and redraws.
void toggle_render_queue(Editor& e, ui::Context<Editor>& cx);

std::optional<ui::AnyElement> render_queue(Editor& e, ui::Context<Editor>& cx);
std::optional<ui::AnyElement> render_card(Editor& e, ui::Context<Editor>& cx);

// Runs an action of a chip or of the card: stops or renders again the clip's graphics (a clip without cache
// keys does nothing, not even redraw), or answers the graphics renderer's offer; then redraws.
void render_act(Editor& e, std::string_view clip, timeline::RenderAction action, ui::Context<Editor>& cx);

}  // namespace corvelin::app::editor
