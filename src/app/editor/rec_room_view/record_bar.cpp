// The record bar along the bottom of the Recording room.

#include "app/editor/editor.h"
#include "app/editor/rooms/view_parts.h"
#include "ui/style/colour.h"

namespace corvelin::app::editor {

ui::AnyElement Editor::rec_bar(bool folded, ui::Context<Editor>&) {
  return ui::AnyElement(ui::div()
                            .id("rec-bar")
                            .relative()
                            .flex_none()
                            .w_full()
                            .h(folded ? 64 : 100)
                            .border_top(1)
                            .border_colour(ui::rgb(0x181818))
                            .child(stand_in("rec-bar-content", folded ? "Record bar (compact)" : "Record bar", *this)));
}

}  // namespace corvelin::app::editor
