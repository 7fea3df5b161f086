// The sheet's live kit preview, until it is drawn.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/editor/editor.h"
#include "ui/elements/styled_element.h"
#include "ui/window/window.h"

namespace corvelin::app::editor {

std::vector<ui::AnyElement> Editor::kit_preview(const kit_editor::KitEditor&, ui::Window&, ui::Context<Editor>&) { return {}; }

}  // namespace corvelin::app::editor
