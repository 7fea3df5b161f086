#pragma once
// What the main window's views share: click handlers that reach the editor through its weak handle, the
// test for a running take, and the muted stand-in of a panel whose own view is not part of the
// application yet.

#include <memory>
#include <string>
#include <utility>

#include "app/editor/editor.h"
#include "ui/core/context.h"
#include "ui/elements/styled_element.h"
#include "ui/window/window.h"

namespace corvelin::app::editor {

// A click listener that runs `f(editor, window, cx)` inside an update of the editor; nothing once the
// editor is gone.
template <class E, class F>
std::function<void(const E&, ui::Window&)> on_editor(ui::WeakEntity<Editor> editor, F f) {
  return [editor = std::move(editor), f = std::move(f)](const E&, ui::Window& window) {
    (void)editor.update([&](Editor& e, ui::Context<Editor>& cx) { f(e, window, cx); });
  };
}

// Counting down, starting or rolling: the room may not change and home does nothing.
bool take_running(const Editor& e);

// The element with the named mark of `id` as its last child, so each layout records its bounds.
ui::Div marked(ui::Div element, const std::string& id, const Editor& e);

// An element with the id, filling what its parent gives it, with a muted one-line label in its middle and
// the named mark of the id as its last child.
ui::Div stand_in(std::string id, std::string label, const Editor& e);

}  // namespace corvelin::app::editor
