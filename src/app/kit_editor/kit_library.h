#pragma once
// The library of brand kits, as the recording room and the kit editor open it. Until the kit library is
// part of the build, opening it gives none, which both users handle as a library that failed to open.

#include <memory>

namespace corvelin {
class KitLibrary;
}

namespace corvelin::app::kit_editor {

// The kit library at its standard folder; none when it can't be opened.
std::shared_ptr<KitLibrary> open_kit_library();

}  // namespace corvelin::app::kit_editor
