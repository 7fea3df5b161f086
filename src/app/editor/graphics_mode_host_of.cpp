/*
 * Answers Graphics mode from the editor's own state: most methods read or change one member of the
 * editor directly. The Library methods work on the editor's Library view, so the place and the
 * remembered groups live there and outlast this host. The state dump at the end needs no host and
 * reads a const editor.
 */
#include "app/editor/graphics_mode_host_of.h"

#include <utility>

#include "app/open_project/open_project.h"
#include "app/shell/model/motion.h"
#include "core/commands/edit_batch.h"
#include "ui/core/context.h"
#include "ui/core/host_clock.h"
#include "ui/window/window.h"

namespace corvelin::app::editor {

OpenProject* GraphicsModeHostOf::open_project() { return editor_.state.open_project(); }

bool GraphicsModeHostOf::in_graphics_mode() { return editor_.mode == Mode::graphics; }

bool GraphicsModeHostOf::driving() { return editor_.driving; }

std::shared_ptr<controls::NamedMarks> GraphicsModeHostOf::marks() { return editor_.marks; }

std::optional<Rect> GraphicsModeHostOf::stage() { return editor_.canvas.stage; }

void GraphicsModeHostOf::end_canvas_drag() { editor_.canvas.drag.reset(); }

ui::WindowHandle GraphicsModeHostOf::main_window() { return editor_.window; }

void GraphicsModeHostOf::focus_main_view(ui::Window& window) { window.focus(editor_.focus); }

void GraphicsModeHostOf::apply_edit(EditBatch batch) { editor_.apply_edit(std::move(batch), cx_); }

library_view::LibraryPlace GraphicsModeHostOf::library_place() { return editor_.library_view.library.place(); }

// Passes the current host time and the reduced motion setting along with the tab and group, so the
// caller names only the place.
void GraphicsModeHostOf::library_go_to(const library_view::LibraryPlace& place) {
  editor_.library_view.library.go_to(place.tab, place.group, ui::host_now(), motion::reduce_motion());
}

std::optional<std::string> GraphicsModeHostOf::library_group(library_tabs::Tab tab) {
  const auto& sub_tabs = editor_.library_view.library.sub_tabs;
  const auto found = sub_tabs.find(tab);
  // Looks up with `find`, since indexing the map would add an empty entry for a tab that has no
  // remembered group.
  if (found == sub_tabs.end()) return std::nullopt;
  return found->second;
}

void GraphicsModeHostOf::library_remember_group(library_tabs::Tab tab, std::optional<std::string> group) {
  auto& sub_tabs = editor_.library_view.library.sub_tabs;
  if (group) {
    // Overwrites the group remembered earlier for this tab, if there was one.
    sub_tabs[tab] = std::move(*group);
  } else {
    // No group means forgetting the tab: `library_group` then returns nullopt for it, not an empty
    // string. Erasing a tab that has no entry does nothing.
    sub_tabs.erase(tab);
  }
}

std::string graphics_mode_dump(const Editor& e) {
  const OpenProject* open = e.state.open_project();
  // The project is tested before it is dereferenced below, so this check has to stay ahead of the
  // dump.
  if (e.mode != Mode::graphics || !open) return "";
  return e.graphics_mode.dump(*open, {e.library_view.library.place(), e.viewer.title_safe}, *e.marks);
}

}  // namespace corvelin::app::editor
