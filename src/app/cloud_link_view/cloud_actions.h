#pragma once
// The Cloud Link pane's actions live on the editor (editor.h); this names the few pieces the pane and tests
// share with them: the pane's own job controls, and the clipboard the copy writes to.

#include <memory>

#include "ui/core/context.h"

namespace corvelin::ui {
class Clipboard;
}

namespace corvelin::app::editor {

class Editor;

// Pause: only while the job prepares or uploads.
void cloud_pause(Editor& e, ui::Context<Editor>& cx);
// Cancel of a running job: the render, the stop flag, then the upload control.
void cloud_cancel(Editor& e, ui::Context<Editor>& cx);
// Cancel of a paused job: its stored upload is discarded, and the job goes either way.
void cloud_discard_paused(Editor& e, ui::Context<Editor>& cx);

// The clipboard a copied link goes to; the system's unless a test gave its own.
void set_cloud_clipboard(std::shared_ptr<ui::Clipboard> clipboard);

}  // namespace corvelin::app::editor
