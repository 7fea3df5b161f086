#pragma once
// The colour panel's work on each frame of the column, declared where the column finds it.

#include "app/editor/editor.h"
#include "app/inspector/panel.h"
#include "ui/core/context.h"

namespace corvelin::app::editor::inspector_view {

// The colour panel's background work on each frame of the column in Colour mode (colour_view/colour_tick.cpp).
void colour_tick(Editor& e, const inspector::Panel& panel, ui::Context<Editor>& cx);

}  // namespace corvelin::app::editor::inspector_view
