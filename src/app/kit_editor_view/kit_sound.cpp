// The Sound section's body and its preview, until they are built.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/editor/editor.h"
#include "ui/elements/styled_element.h"
#include "ui/window/window.h"

namespace corvelin::app::editor {

ui::AnyElement Editor::kit_sound(const kit_editor::KitEditor&, ui::Window&, ui::Context<Editor>&) { return ui::AnyElement(ui::div()); }
void Editor::kit_sound_play(std::filesystem::path, std::string, std::uint64_t, ui::Context<Editor>&) {}

}  // namespace corvelin::app::editor
