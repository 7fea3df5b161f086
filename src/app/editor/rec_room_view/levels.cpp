// The top bar's level switch and destination chip while the Recording room shows.

#include "app/editor/editor.h"

namespace corvelin::app::editor {

ui::AnyElement Editor::rec_levels(ui::Context<Editor>&) { return ui::AnyElement(ui::div()); }

ui::AnyElement Editor::rec_destination(ui::Context<Editor>&) { return ui::AnyElement(ui::div()); }

}  // namespace corvelin::app::editor
