// The kit sheet's file chooser, until it is built: it asks nothing.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/editor/editor.h"
#include "ui/elements/styled_element.h"
#include "ui/window/window.h"

namespace corvelin::app::editor {

void Editor::kit_choose_file(std::string, std::function<void(kit_editor::KitEditor&, const std::filesystem::path&)>,
                             ui::Context<Editor>&) {}

}  // namespace corvelin::app::editor
