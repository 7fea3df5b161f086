#pragma once
// What the render queue's buttons and the graphics renderer's buttons do: a row's Stop, Retry and Render on
// the queue, and the renderer's download, put-off, cancel and removal, wherever they are pressed (the queue,
// the render card, the inspector's renderer card, the settings page). Each ends with a redraw.

#include <string_view>

#include "app/timeline/render_state.h"

namespace corvelin::ui {
template <class T>
class Context;
}  // namespace corvelin::ui

namespace corvelin::app::editor {

class Editor;

// Stops or renders again the row's graphics (a row without cache keys does nothing, not even redraw), or
// answers the renderer's offer as `renderer_download` and `renderer_not_now` do; then redraws.
void render_act(Editor& e, std::string_view key, timeline::RenderAction action, ui::Context<Editor>& cx);

// Starts the download when the renderer is offered here and not wholly installed; else only redraws.
void renderer_download(Editor& e, ui::Context<Editor>& cx);
// Puts the renderer off: the mark, a failed download forgotten, and the setting saved.
void renderer_not_now(Editor& e, ui::Context<Editor>& cx);
// Cancels the download under way, if any.
void renderer_cancel_download(Editor& e, ui::Context<Editor>& cx);
// The removal's first press asks to confirm it; the cancel takes the question back.
void renderer_ask_removal(Editor& e, ui::Context<Editor>& cx);
void renderer_cancel_removal(Editor& e, ui::Context<Editor>& cx);
// Removes the renderer; failed or not, the renderer's location is looked for afresh and the picture rebuilt.
void renderer_remove(Editor& e, ui::Context<Editor>& cx);

}  // namespace corvelin::app::editor
