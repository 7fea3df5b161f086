/*
 * Turns a press of the window's close button into hiding, with or without an editor to record it.
 */
#include "app/editor/close_button.h"

#include "app/editor/editor.h"
#include "core/log/log.h"
#include "ui/core/app.h"
#include "ui/window/window.h"

namespace corvelin::app::editor {

bool close_button_pressed(const ui::WeakEntity<Editor>& editor, const std::function<void()>& hide) {
  const auto hidden = editor.update([&](Editor& e, ui::Context<Editor>&) {
    log::diagnostic("the window's close button: hidden, the app stays running");
    e.hidden_by_close = true;
    hide();
  });
  // The update did not run because the editor is gone, so the hiding is still to do.
  if (!hidden) hide();
  return false;
}

void install_close_button(Editor& editor, ui::Context<Editor>& cx) {
  ui::Window* window = editor.window.get();
  if (!window) return;
  // Held weakly: the editor holds the window that keeps this callback.
  window->on_should_close([weak = cx.weak_entity()](ui::Window& closing) {
    return close_button_pressed(weak, [&closing] { closing.hide(); });
  });
}

}  // namespace corvelin::app::editor
