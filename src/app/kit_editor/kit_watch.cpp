#include "app/kit_editor/kit_watch.h"

namespace corvelin::app::kit_editor {

std::optional<KitChange> follow(KitWatch&, bool) { return std::nullopt; }

}  // namespace corvelin::app::kit_editor
