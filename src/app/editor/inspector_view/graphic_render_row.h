#pragma once
// The block under a graphic's card that says where its render stands: its sentence and a thin bar, marked
// "tpl-render" for the scripted driver. It only reads the render states the timeline last refreshed.

#include <span>
#include <string>

#include "ui/elements/styled_element.h"

namespace corvelin::app::editor {
class Editor;
}

namespace corvelin::app::editor::inspector_view {

// The first of the clips is told; no clips, or one without a render state, reads as not on the picture.
ui::Div graphic_render_view(const Editor& e, std::span<const std::string> clip_ids);

}  // namespace corvelin::app::editor::inspector_view
