#pragma once
// The Editing room's timeline panel: the open project's timeline drawn on a canvas that fills the panel.

#include "app/editor/editor.h"
#include "ui/elements/styled_element.h"

namespace corvelin::app::editor {

// The muted stand-in while no project is open.
ui::Div timeline_surface(const Editor& e);

}  // namespace corvelin::app::editor
