#pragma once
// The registry of named elements: each marked element's bounds as last laid out, by id, in window points
// from the window's top-left corner. Views mark what a driver script may aim at ("@#library-entry-0") with
// `editor::named_mark`; the driver finds it here.

#include <map>
#include <string>

#include "ui/style/geometry.h"

namespace corvelin::app::drive {

using NamedMarks = std::map<std::string, ui::Bounds>;

}  // namespace corvelin::app::drive
