#pragma once
// The views' mark for the scripted driver: the widget kit's (app/controls/named_mark.h).

#include "app/controls/named_mark.h"
#include "app/drive/named_marks.h"

namespace corvelin::app::editor {

using controls::named_mark;

}  // namespace corvelin::app::editor
