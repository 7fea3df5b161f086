#pragma once
// Listeners that reach the editor through its weak handle, for every view of the main window.

#include <functional>
#include <utility>

#include "app/editor/editor.h"
#include "ui/core/context.h"
#include "ui/window/window.h"

namespace corvelin::app::editor {

// A listener that runs `f(editor, window, cx)` inside an update of the editor; nothing once the editor is
// gone.
template <class E, class F>
std::function<void(const E&, ui::Window&)> on_editor(ui::WeakEntity<Editor> editor, F f) {
  return [editor = std::move(editor), f = std::move(f)](const E&, ui::Window& window) {
    (void)editor.update([&](Editor& e, ui::Context<Editor>& cx) { f(e, window, cx); });
  };
}

}  // namespace corvelin::app::editor
