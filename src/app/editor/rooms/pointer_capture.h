#pragma once
// Keeps the pointer for a press held on a control: window-wide listeners for the next frame, in the
// capture phase, so a move or a release anywhere in the window reaches the control that holds the press
// (a slider being dragged, a button held down). Drawn on every frame while the press is held.

#include <functional>

#include "app/editor/editor.h"
#include "ui/core/context.h"
#include "ui/elements/canvas.h"

namespace corvelin::ui {
struct MouseMoveEvent;
class Window;
}  // namespace corvelin::ui

namespace corvelin::app::editor {

using PointerMoved = std::function<void(Editor&, const ui::MouseMoveEvent&, ui::Window&, ui::Context<Editor>&)>;
using PointerReleased = std::function<void(Editor&, ui::Context<Editor>&)>;

// Every move goes to `moved` (when given) and every release of the left button to `released`. While a
// script drives the window, only the releases it dispatches count.
ui::Canvas pointer_capture(ui::WeakEntity<Editor> weak, PointerMoved moved, PointerReleased released);

}  // namespace corvelin::app::editor
