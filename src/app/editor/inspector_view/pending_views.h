#pragma once
// The views of the inspector column that later work draws, each for now a muted stand-in with its element
// id and named mark.

#include <cstdint>
#include <string>

#include "app/editor/editor.h"
#include "app/inspector/panel.h"
#include "ui/core/context.h"
#include "ui/elements/styled_element.h"

namespace corvelin::app::editor::inspector_view {

// The element with the id, a muted one-line label, and the id's named mark.
ui::Div pending(std::string id, std::string label, const Editor& e);

// The animated preview of captions in a style, at a words-per-caption count, a scale, a vertical position
// (0 to 1) and a height; the captions card draws it. For now the well it stands in, empty.
ui::Div caption_frame(const std::string& style_id, std::int64_t words, double scale, double position, float height);

// The colour panel's background work on each frame of the column in Colour mode (colour_view/colour_tick.cpp).
void colour_tick(Editor& e, const inspector::Panel& panel, ui::Context<Editor>& cx);

}  // namespace corvelin::app::editor::inspector_view
