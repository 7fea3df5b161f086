// The Recording room's inputs column: screens, camera, microphone and this sitting's takes.

#include <string>
#include <vector>

#include "app/editor/editor.h"
#include "app/editor/rooms/view_parts.h"

namespace corvelin::app::editor {

std::vector<ui::AnyElement> Editor::rec_inputs(ui::Context<Editor>& cx) {
  std::vector<ui::AnyElement> sections;
  sections.emplace_back(stand_in("rec-inputs-content", "Inputs", *this));
  // At "full" the remotes' card lives in the script rack's Remotes tab instead.
  if (rec_room.level != record::ControlLevel::full) sections.push_back(controllers_card(cx));
  return sections;
}

ui::AnyElement Editor::rec_meter_line(std::string, ui::Context<Editor>&) { return ui::AnyElement(ui::div()); }

}  // namespace corvelin::app::editor
