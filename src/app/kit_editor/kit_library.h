#pragma once
// The library of brand kits, as the recording room and the Brands tab open it at start-up.

#include <memory>

namespace corvelin {
class KitLibrary;
}

namespace corvelin::app::kit_editor {

// The kit library at its standard folder ("kits" under the asset library); none when it can't be opened,
// as in a test process that would reach the person's own library.
std::shared_ptr<KitLibrary> open_kit_library();

}  // namespace corvelin::app::kit_editor
