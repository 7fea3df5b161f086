#pragma once
// The Export sheet's lead column: the file-name row, the destination with its folder buttons, the frame the
// export starts from with a note when the file's name is taken, and the five figures of what the export will
// be. The thumbnail box is shared with the run views, which show it larger with the export's progress over
// it. Free functions over the editor, as the export rows are (export_rows.h).

#include "app/export_view/export_indicators.h"
#include "ui/element_tree/element.h"

namespace corvelin::ui {
class Window;
template <class T>
class Context;
}  // namespace corvelin::ui

namespace corvelin::app::editor {

class Editor;

// The column; an empty element without an open project.
ui::AnyElement export_lead(Editor& e, ui::Window& window, ui::Context<Editor>& cx);
// The frame in a box of that size: "No frame yet" without one (nothing while one renders), and the overlay
// of `state` (exporting::ThumbOverlay) at `progress` over it.
ui::AnyElement export_thumb(Editor& e, float width, float height, double progress, int state, ui::Context<Editor>& cx);
// The run views' 480 × 270 box holding the thumbnail at 480 × 270, or 152 × 270 for a portrait export.
ui::AnyElement export_thumb_big(Editor& e, bool portrait, int state, double progress, ui::Context<Editor>& cx);

}  // namespace corvelin::app::editor
