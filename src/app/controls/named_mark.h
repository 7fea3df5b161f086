#pragma once
// The registry of named elements and the invisible mark that fills it. The registry holds each marked
// element's bounds as last laid out, by id, in window points from the window's top-left corner; views mark
// what a driver script may aim at ("@#library-entry-0") and the driver finds it there.
//
// The mark covers its parent (which must be positioned, as elements are by default) and, each time it is
// laid out, stores the parent's bounds under the name, replacing the entry before. Entries are never
// removed: an element no longer drawn keeps its last bounds.

#include <map>
#include <memory>
#include <string>

#include "ui/elements/canvas.h"
#include "ui/style/geometry.h"

namespace corvelin::app::controls {

using NamedMarks = std::map<std::string, ui::Bounds>;

ui::Canvas named_mark(std::string name, std::shared_ptr<NamedMarks> registry);

}  // namespace corvelin::app::controls
