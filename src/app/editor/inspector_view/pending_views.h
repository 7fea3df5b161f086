#pragma once
// The views of the inspector column that later work draws, each for now a muted stand-in with its element
// id and named mark.

#include <string>

#include "app/editor/editor.h"
#include "app/inspector/panel.h"
#include "ui/core/context.h"
#include "ui/elements/styled_element.h"

namespace corvelin::app::editor::inspector_view {

// The element with the id, a muted one-line label, and the id's named mark.
ui::Div pending(std::string id, std::string label, const Editor& e);

// The colour panel's background work on each frame of the column in Colour mode; nothing yet.
inline void colour_tick(Editor&, const inspector::Panel&, ui::Context<Editor>&) {}

}  // namespace corvelin::app::editor::inspector_view
