// The prompter's background video and its window kept out of recordings. Until they are part of the
// application nothing is tapped and nothing is kept out: a keep-out request never comes back.

#include "app/editor/editor.h"
#include "app/prompter/video_behind.h"

namespace corvelin::app::editor {

void Editor::prompter_video_tap() {}

void Editor::prompter_keep_out(prompter::KeepOut, ui::Context<Editor>&) {}

void Editor::prompter_keep_out_nothing(ui::Context<Editor>&) {}

}  // namespace corvelin::app::editor
