// The Graphics section's body and posters, until they are drawn.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/editor/editor.h"
#include "ui/elements/styled_element.h"
#include "ui/window/window.h"

namespace corvelin::app::editor {

ui::AnyElement Editor::kit_graphics_section(const kit_editor::KitEditor&, ui::Window&, ui::Context<Editor>&) { return ui::AnyElement(ui::div()); }
std::vector<ui::AnyElement> Editor::kit_graphics_previews(const kit_editor::KitEditor&, ui::Window&, ui::Context<Editor>&) { return {}; }

}  // namespace corvelin::app::editor
