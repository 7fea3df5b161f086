// The room's live capture. Until it is part of the application the editor has none: a sync opens nothing and
// the room has no microphone open.

#include "app/editor/record_view/live_capture.h"

#include "app/editor/editor.h"

namespace corvelin::app::editor {

void Editor::record_live_sync(ui::Context<Editor>&) {}

bool Editor::room_mic_open() const { return false; }

}  // namespace corvelin::app::editor
