#pragma once
// The Brands tab and the kit sheet as the driver's dump prints them.

#include <string>

namespace corvelin {
struct Tokens;
}

namespace corvelin::app::kit_editor {
struct BrandsUi;
}

namespace corvelin::app::editor {

// After the kit watch and the update panel: the rows (or "brands not read yet"), the open row, the
// confirmation, the preview, the export plan, the last import, the message, the last draft, the graphics
// switch and the project's own graphics values.
std::string describe_brands(const kit_editor::BrandsUi& ui, const Tokens& overrides);

}  // namespace corvelin::app::editor
