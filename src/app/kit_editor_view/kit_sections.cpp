// Which body the kit sheet's middle column draws for the selected section, and what its right column
// shows: the Graphics section brings its own posters, every other section the live kit preview.

#include <vector>

#include "app/editor/editor.h"
#include "app/kit_editor/kit_editor.h"
#include "ui/window/window.h"

namespace corvelin::app::editor {

ui::AnyElement Editor::kit_section_body(const kit_editor::KitEditor& sheet, ui::Window& window,
                                        ui::Context<Editor>& cx) {
  using kit_editor::KitSection;
  switch (sheet.section) {
    case KitSection::colours: return kit_colours_section(sheet, window, cx);
    case KitSection::fonts: return kit_fonts(sheet, window, cx);
    case KitSection::logos: return kit_logos(sheet, window, cx);
    case KitSection::backdrop: return kit_backdrop_section(sheet, window, cx);
    case KitSection::framing: return kit_framing(sheet, window, cx);
    case KitSection::captions: return kit_captions_section(sheet, window, cx);
    case KitSection::motion: return kit_motion_section(sheet, window, cx);
    case KitSection::graphics: return kit_graphics_section(sheet, window, cx);
    case KitSection::delivery: return kit_delivery_section(sheet, window, cx);
    case KitSection::voice: return kit_voice(sheet, window, cx);
    case KitSection::sound: return kit_sound(sheet, window, cx);
    case KitSection::direction: return kit_direction(sheet, window, cx);
  }
  return kit_colours_section(sheet, window, cx);
}

std::vector<ui::AnyElement> Editor::kit_preview_body(const kit_editor::KitEditor& sheet, ui::Window& window,
                                                     ui::Context<Editor>& cx) {
  if (sheet.section == kit_editor::KitSection::graphics) return kit_graphics_previews(sheet, window, cx);
  return kit_preview(sheet, window, cx);
}

}  // namespace corvelin::app::editor
