/*
 * Opens the kit library and hands it out as a shared pointer, null when opening fails.
 */
#include "app/kit_editor/kit_library.h"

#include "api/kits/kit_library.h"

namespace corvelin::app::kit_editor {

std::shared_ptr<KitLibrary> open_kit_library() {
  auto library = KitLibrary::for_request(std::nullopt);
  if (!library) return nullptr;
  return std::make_shared<KitLibrary>(std::move(*library));
}

}  // namespace corvelin::app::kit_editor
