// Which body the kit sheet's middle column draws for the selected section, and what its right column
// shows: the Graphics section brings its own posters, every other section the live kit preview.

#include <vector>

#include "app/kit_editor/kit_editor.h"
#include "app/kit_editor_view/kit_host.h"
#include "app/kit_editor_view/kit_view.h"
#include "ui/window/window.h"

namespace corvelin::app::kit_editor_view {

// Chooses by sheet.section alone; each body gets the same sheet, window and host.
ui::AnyElement KitEditorView::kit_section_body(const kit_editor::KitEditor& sheet, ui::Window& window,
                                               KitEditorHost& host) {
  using kit_editor::KitSection;
  // The switch has no default label, so a compiler that warns about unhandled enumerators can
  // point out a section added without a body.
  switch (sheet.section) {
    case KitSection::colours: return kit_colours_section(sheet, window, host);
    case KitSection::fonts: return kit_fonts(sheet, window, host);
    case KitSection::logos: return kit_logos(sheet, window, host);
    case KitSection::backdrop: return kit_backdrop_section(sheet, window, host);
    case KitSection::framing: return kit_framing(sheet, window, host);
    case KitSection::captions: return kit_captions_section(sheet, window, host);
    case KitSection::motion: return kit_motion_section(sheet, window, host);
    case KitSection::graphics: return kit_graphics_section(sheet, window, host);
    case KitSection::delivery: return kit_delivery_section(sheet, window, host);
    case KitSection::voice: return kit_voice(sheet, window, host);
    case KitSection::sound: return kit_sound(sheet, window, host);
    case KitSection::direction: return kit_direction(sheet, window, host);
  }
  // Reached only by a value that matches no case. The colours body stands in, so the function
  // returns an element on every path.
  return kit_colours_section(sheet, window, host);
}

std::vector<ui::AnyElement> KitEditorView::kit_preview_body(const kit_editor::KitEditor& sheet, ui::Window& window,
                                                            KitEditorHost& host) {
  // Graphics leaves before kit_preview is called, so the sample frame isn't built for it and that
  // function's animation requests aren't made. Other sections share one preview, which therefore
  // looks the same while the user moves between them.
  if (sheet.section == kit_editor::KitSection::graphics) return kit_graphics_previews(sheet, window, host);
  return kit_preview(sheet, window, host);
}

}  // namespace corvelin::app::kit_editor_view
