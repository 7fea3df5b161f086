// The Fonts section's body, until it is drawn.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/editor/editor.h"
#include "ui/elements/styled_element.h"
#include "ui/window/window.h"

namespace corvelin::app::editor {

ui::AnyElement Editor::kit_fonts(const kit_editor::KitEditor&, ui::Window&, ui::Context<Editor>&) { return ui::AnyElement(ui::div()); }

}  // namespace corvelin::app::editor
