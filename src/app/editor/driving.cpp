// The scripted driver's start on the main window. Without a window there is nothing to drive.

#include "app/drive/drive.h"
#include "app/editor/editor.h"
#include "ui/core/app.h"

namespace corvelin::app::editor {

void Editor::start_drive(const std::filesystem::path& script, ui::Context<Editor>& cx) {
  if (!window.get()) return;
  drive::run(cx.app(), script);
}

}  // namespace corvelin::app::editor
