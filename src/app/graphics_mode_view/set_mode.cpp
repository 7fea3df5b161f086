// Switching the Editing room's mode. Entering Graphics mode brings the Library's Graphics tab up (or what it
// showed in the mode last time) and leaving it brings back what the Library showed before, without
// disturbing the group the Library remembers for the Graphics tab. Words still being typed on the canvas
// are committed on the way out, and a double click waiting for its boxes is forgotten.

#include <optional>
#include <string>
#include <utility>

#include "app/editor/editor.h"
#include "app/shell/model/motion.h"
#include "ui/core/context.h"
#include "ui/core/host_clock.h"

namespace corvelin::app::editor {
namespace {

std::optional<std::string> remembered_group(const library_view::LibraryUi& library, library_tabs::Tab tab) {
  const auto found = library.sub_tabs.find(tab);
  if (found == library.sub_tabs.end()) return std::nullopt;
  return found->second;
}

void leave_graphics(Editor& e, ui::Context<Editor>& cx) {
  canvas::GraphicsUi& g = e.graphics;
  e.finish_canvas_text(true, e.window.get(), cx);
  g.pending.reset();
  g.library_in_mode = e.library_view.library.place();
  if (!g.library_before) return;
  const library_view::LibraryPlace back = std::move(*g.library_before);
  g.library_before.reset();
  e.library_view.library.go_to(back.tab, back.group, ui::host_now(), motion::reduce_motion());
  if (g.graphics_tab_group && g.graphics_tab_group->first != back.tab) {
    const auto& [tab, group] = *g.graphics_tab_group;
    if (group) {
      e.library_view.library.sub_tabs[tab] = *group;
    } else {
      e.library_view.library.sub_tabs.erase(tab);
    }
  }
  g.graphics_tab_group.reset();
}

void enter_graphics(Editor& e) {
  canvas::GraphicsUi& g = e.graphics;
  g.library_before = e.library_view.library.place();
  const library_view::LibraryPlace target =
      g.library_in_mode ? *g.library_in_mode : library_view::LibraryPlace{library_view::kGraphicsTab, "Templates"};
  g.graphics_tab_group = std::pair{target.tab, remembered_group(e.library_view.library, target.tab)};
  e.library_view.library.go_to(target.tab, target.group, ui::host_now(), motion::reduce_motion());
}

}  // namespace

void Editor::set_mode(Mode next, ui::Context<Editor>& cx) {
  if (next == mode) return;
  if (mode == Mode::graphics) leave_graphics(*this, cx);
  if (next == Mode::graphics) enter_graphics(*this);
  mode = next;
  cx.notify();
}

}  // namespace corvelin::app::editor
