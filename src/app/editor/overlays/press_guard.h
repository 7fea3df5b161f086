#pragma once
// The press guards are the controls' (app/controls/press_guard.h); the editor's views name them from here.

#include "app/controls/press_guard.h"

namespace corvelin::app::editor {

using controls::stops_left_presses;
using controls::stops_presses;

}  // namespace corvelin::app::editor
