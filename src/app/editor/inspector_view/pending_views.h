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

// The colour panel's background work on each frame of the column in Colour mode (colour_view/colour_tick.cpp).
void colour_tick(Editor& e, const inspector::Panel& panel, ui::Context<Editor>& cx);

}  // namespace corvelin::app::editor::inspector_view
