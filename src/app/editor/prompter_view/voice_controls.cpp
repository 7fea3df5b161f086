// Voice follow's editor side. Until it is part of the application the model check never comes back, no tap
// is set and a stop leaves the engine where it is.

#include "app/editor/editor.h"

namespace corvelin::app::editor {

void Editor::prompter_voice_tick(std::vector<ModelCheck>, ui::Context<Editor>&) {}

void Editor::prompter_voice_set_tap(std::shared_ptr<LiveCapture>, corvelin::record::SoundTap, ui::Context<Editor>&) {}

void Editor::prompter_voice_stop(ui::Context<Editor>&) {}

}  // namespace corvelin::app::editor
