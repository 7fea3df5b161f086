// Entering and leaving Graphics mode. Entering brings the Library's Graphics tab up (or what it showed in the
// mode last time) and leaving brings back what the Library showed before, without disturbing the group the
// Library remembers for the Graphics tab. Words still being typed on the canvas are committed on the way out,
// and a double click waiting for its boxes is forgotten.

#include <optional>
#include <string>
#include <utility>

#include "app/graphics_mode_view/graphics_mode_host.h"
#include "app/graphics_mode_view/graphics_mode_view.h"

namespace corvelin::app::graphics_mode_view {

void GraphicsModeView::leave(GraphicsModeHost& host) {
  canvas::GraphicsUi& g = ui;
  finish_canvas_text(true, host.main_window().get(), host);
  g.pending.reset();
  g.library_in_mode = host.library_place();
  if (!g.library_before) return;
  const library_view::LibraryPlace back = std::move(*g.library_before);
  g.library_before.reset();
  host.library_go_to(back);
  if (g.graphics_tab_group && g.graphics_tab_group->first != back.tab) {
    const auto& [tab, group] = *g.graphics_tab_group;
    host.library_remember_group(tab, group);
  }
  g.graphics_tab_group.reset();
}

void GraphicsModeView::enter(GraphicsModeHost& host) {
  canvas::GraphicsUi& g = ui;
  g.library_before = host.library_place();
  const library_view::LibraryPlace target =
      g.library_in_mode ? *g.library_in_mode : library_view::LibraryPlace{library_view::kGraphicsTab, "Templates"};
  g.graphics_tab_group = std::pair{target.tab, host.library_group(target.tab)};
  host.library_go_to(target);
}

}  // namespace corvelin::app::graphics_mode_view
