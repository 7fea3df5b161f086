#include "app/kit_editor/kit_library.h"

namespace corvelin::app::kit_editor {

std::shared_ptr<KitLibrary> open_kit_library() { return nullptr; }

}  // namespace corvelin::app::kit_editor
