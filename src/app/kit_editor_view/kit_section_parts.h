#pragma once
// Small pieces the kit sheet's section bodies share: a labelled row, an element recorded under its id for
// the driver, and a pressable element that changes the open kit editor and redraws.

#include <filesystem>
#include <functional>
#include <string>

#include "ui/element_tree/element.h"
#include "ui/elements/styled_element.h"

namespace corvelin::app::kit_editor {
struct KitEditor;
}

namespace corvelin::app::kit_editor_view {

class KitEditorHost;

// The row label, then the controls the caller adds: items centred, 10 apart.
ui::Div kit_row(std::string label);
// The element, positioned, with the driver's mark under `id` over it.
ui::Div kit_marked(KitEditorHost& host, ui::Div element, const std::string& id);
// A click runs `change` on the open kit editor (nothing when none is open), then the view redraws.
ui::Div kit_pressable(ui::Div element, const std::string& id, std::function<void(kit_editor::KitEditor&)> change,
                      KitEditorHost& host);

// A secondary button that asks for one file with the confirm text, then runs `action` on the kit editor
// open when the answer comes (the sheet's chooser).
ui::Div kit_file_button(std::string label, const std::string& id, std::string confirm,
                        std::function<void(kit_editor::KitEditor&, const std::filesystem::path&)> action,
                        KitEditorHost& host);

}  // namespace corvelin::app::kit_editor_view
