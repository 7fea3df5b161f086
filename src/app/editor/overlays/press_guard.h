#pragma once
// What keeps presses on a popover or a sheet's field from reaching what lies beneath it: the widget kit's
// (app/controls/press_guard.h).

#include "app/controls/press_guard.h"

namespace corvelin::app::editor {

using controls::stops_left_presses;
using controls::stops_presses;

}  // namespace corvelin::app::editor
