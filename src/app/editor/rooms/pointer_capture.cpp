/*
 * Paints nothing itself: its paint step only hooks mouse listeners onto the window the canvas is
 * drawn in. The listeners keep copies of the callbacks and a weak handle, and each accepted event
 * reaches the editor through weak.update.
 */
#include "app/editor/rooms/pointer_capture.h"

#include <utility>

#include "app/drive/guards.h"
#include "ui/input/platform_input.h"
#include "ui/window/window.h"

namespace corvelin::app::editor {

ui::Canvas pointer_capture(ui::WeakEntity<Editor> weak, PointerMoved moved, PointerReleased released) {
  return ui::canvas([weak = std::move(weak), moved = std::move(moved), released = std::move(released)](
                        const ui::Bounds&, ui::PaintContext& paint) {
           ui::Window* window = paint.window();
           if (!window) return;
           // Calling an empty std::function throws, so no move listener is added without a
           // callback. `released` gets no such check and must be given.
           if (moved) {
             window->on_mouse_event(ui::MouseListener<ui::MouseMoveEvent>(
                 [weak, moved](const ui::MouseMoveEvent& event, ui::DispatchPhase phase, ui::Window& w) {
                   // Acting in one phase only keeps an event from being handled again in another.
                   if (phase != ui::DispatchPhase::capture) return;
                   (void)weak.update([&](Editor& ed, ui::Context<Editor>& c) { moved(ed, event, w, c); });
                 }));
           }
           window->on_mouse_event(ui::MouseListener<ui::MouseUpEvent>(
               [weak, released](const ui::MouseUpEvent& event, ui::DispatchPhase phase, ui::Window&) {
                 if (phase != ui::DispatchPhase::capture || event.button != ui::MouseButton::left) return;
                 (void)weak.update([&](Editor& ed, ui::Context<Editor>& c) {
                   // Checked inside the update because it needs the editor: while `driving` is
                   // set, a release from outside a script dispatch is dropped.
                   if (ed.driving && !drive::dispatching()) return;
                   released(ed, c);
                 });
               }));
         })
      .absolute()
      .top(0)
      .left(0)
      .size_full();
}

}  // namespace corvelin::app::editor
