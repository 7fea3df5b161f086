// The end of a take. Until the road of a take is part of the application nothing is heard and a take that
// ended goes nowhere.

#include "app/editor/editor.h"

namespace corvelin::app::editor {

void Editor::record_hear(std::vector<corvelin::record::TakeEvent>, std::optional<double>) {}

void Editor::record_tick(corvelin::record::TakeEnd, ui::Context<Editor>&) {}

}  // namespace corvelin::app::editor
