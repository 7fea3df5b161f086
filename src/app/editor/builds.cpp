// The background builds of the open project (playback, captions, transcripts): not part of the application
// yet, so starting one starts nothing.

#include "app/editor/editor.h"

namespace corvelin::app::editor {

void Editor::start_build(ui::Context<Editor>&) {}

}  // namespace corvelin::app::editor
