// The record bar's source knobs, their dropdowns, and picks of a screen, camera or microphone.

#include "app/editor/editor.h"

namespace corvelin::app::editor {

ui::AnyElement Editor::rec_knob(record::Knob, bool, ui::Context<Editor>&) { return ui::AnyElement(ui::div()); }

ui::AnyElement Editor::rec_knob_menu(record::Knob, ui::Context<Editor>&) { return ui::AnyElement(ui::div()); }

void Editor::rec_pick(const record::Pick&, ui::Context<Editor>&) {}

}  // namespace corvelin::app::editor
