/*
 * Ends mouse presses at an element with handlers that stop propagation; the full guard adds
 * occlusion and a right-button handler, then reuses the left-button one.
 */
#include "app/controls/press_guard.h"

#include "ui/window/window.h"

namespace corvelin::app::controls {

ui::Div stops_left_presses(ui::Div element) {
  element.on_mouse_down(ui::MouseButton::left,
                        [](const ui::MouseDownEvent&, ui::Window& window) { window.stop_propagation(); });
  return element;
}

ui::Div stops_presses(ui::Div element) {
  element.occlude();
  element.on_mouse_down(ui::MouseButton::right,
                        [](const ui::MouseDownEvent&, ui::Window& window) { window.stop_propagation(); });
  return stops_left_presses(std::move(element));
}

}  // namespace corvelin::app::controls
