// The script the prompter shows. Until the prompter tab is part of the application it shows none.

#include "app/editor/editor.h"

namespace corvelin::app::editor {

std::optional<prompter::PrompterScript> Editor::prompter_script() const { return std::nullopt; }

}  // namespace corvelin::app::editor
