// The Library header's Import button: it asks for files to bring into the project. Until importing is part
// of the application it asks nothing.

#include "app/editor/editor.h"

namespace corvelin::app::editor {

void Editor::library_import_choose(ui::Context<Editor>&) {}

}  // namespace corvelin::app::editor
