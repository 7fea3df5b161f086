#pragma once
// The registry of named elements and the invisible mark that fills it. The registry holds each marked
// element's bounds as last laid out, by id, in window points from the window's top-left corner; views mark
// what a driver script may aim at ("@#library-entry-0") and the driver finds it there.
//
// The mark covers its parent (which must be positioned, as elements are by default) and, each time it is
// laid out, stores the parent's bounds under the name, replacing the entry before. Entries are never
// removed: an element no longer drawn keeps its last bounds.
//
// In a window the mark also leaves a hitbox of its own, which takes no input: from it the driver tells whether
// a press at the element would land on it, or on something drawn over it that holds the pointer (a sheet's
// backdrop) or on whatever shows where its ancestors' clips cut it off.

#include <map>
#include <memory>
#include <string>

#include "ui/elements/canvas.h"
#include "ui/style/geometry.h"
#include "ui/window/hitbox.h"

namespace corvelin::app::controls {

struct NamedMarks : std::map<std::string, ui::Bounds> {
  using std::map<std::string, ui::Bounds>::map;

  // By name, the hitbox the mark left in the frame that last laid it out in a window.
  std::map<std::string, ui::Hitbox> hitboxes;
};

ui::Canvas named_mark(std::string name, std::shared_ptr<NamedMarks> registry);
// Into a registry of bounds alone, which no press is aimed at (where a list's rows lie).
ui::Canvas named_mark(std::string name, std::shared_ptr<std::map<std::string, ui::Bounds>> registry);

}  // namespace corvelin::app::controls
