#include "app/editor/poll_recording.h"

namespace corvelin::app::editor {

void poll_take_and_prompter(Editor&, ui::Context<Editor>&, Redraw&) {}

}  // namespace corvelin::app::editor
