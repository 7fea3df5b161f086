// The room kit's palette for the prompter preview.

#include "app/editor/editor.h"

namespace corvelin::app::editor {

std::optional<room_kit_view::KitPalette> Editor::room_kit_palette() const { return std::nullopt; }

}  // namespace corvelin::app::editor
