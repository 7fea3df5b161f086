#pragma once
// The Colour mode's pieces of the viewer: the bar above the stage (Source or Program, the hint, the
// scopes toggle), the layer over the picture with its mark and, on a source take, the before/after split
// handle, the row of scopes under the stage, and the start of a scopes computation on a newer frame.

#include <optional>
#include <string>

#include "app/editor/editor.h"
#include "ui/core/context.h"
#include "ui/element_tree/element.h"
#include "ui/elements/styled_element.h"

namespace corvelin::app::editor {

// The camera takes as the bar needs them: whether there are any, the name of the one under the playhead and
// of the one the colour panel is on, and that one's id, the source the Source view shows.
struct ColourTakes {
  bool any = false;
  std::optional<std::string> playhead;
  std::optional<std::string> panel;
  std::optional<std::string> on_show;
};
ColourTakes colour_takes(Editor& e);

ui::Div colour_bar(Editor& e, ui::Context<Editor>& cx);
// None while the stage is not measured or no frame is on show; the stored picture rectangle then keeps
// its last value.
std::optional<ui::AnyElement> colour_picture_layer(Editor& e, ui::Context<Editor>& cx);
ui::Div scopes_row(const Editor& e);
void start_scopes(Editor& e, ui::Context<Editor>& cx);

// The view switch's choice: stored in the settings as "source" or "program".
void set_colour_view(Editor& e, bool program, ui::Context<Editor>& cx);
// Absent or true becomes false, false becomes true; saved.
void toggle_scopes(Editor& e, ui::Context<Editor>& cx);

}  // namespace corvelin::app::editor
