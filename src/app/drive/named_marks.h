#pragma once
// The registry of named elements: each marked element's bounds as last painted, by id, in window points
// from the window's top-left corner. Views mark what a driver script may aim at ("@#library-entry-0"); the
// driver finds it here. The owner empties the registry when it renders a frame, so it holds exactly what
// the last frame painted.

#include <map>
#include <memory>
#include <string>

#include "ui/style/geometry.h"

namespace corvelin::ui {
class Canvas;
}

namespace corvelin::app::drive {

using NamedMarks = std::map<std::string, ui::Bounds>;

// An invisible element covering its parent, which must be positioned (`relative()`): each time it paints
// it records the parent's bounds under `id`.
ui::Canvas named_mark(std::string id, std::shared_ptr<NamedMarks> marks);

}  // namespace corvelin::app::drive
