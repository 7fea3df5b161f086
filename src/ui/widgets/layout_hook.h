#pragma once
// A layout hook: an invisible element that covers its parent and hears, every frame once the tree is laid
// out, its bounds in window coordinates; also inside scrolled and clipped containers, and in rows that are
// scrolled out of view and not painted. The hook may ask the window for another frame
// (`cx.window()->request_animation_frame()`, when there is a window).
//
//   div().relative().child(label).child(layout_hook([&](const Bounds& b, PrepaintContext&) { marks[name] = b; }))

#include <utility>

#include "ui/elements/canvas.h"

namespace corvelin::ui {

inline Canvas layout_hook(Canvas::Prepaint hook) {
  return Canvas(std::move(hook), nullptr).absolute().top(0).left(0).size_full();
}

}  // namespace corvelin::ui
