// The Library's picking and landing for the editor's own callers, through the Library view.

#include "app/editor/editor.h"
#include "app/editor/library_host_of.h"

namespace corvelin::app::editor {

void Editor::pick_item(const std::string& id, ui::Context<Editor>& cx) {
  with_library(*this, cx,
               [&](library_view::LibraryView& view, library_view::LibraryHost& host) { view.pick_item(id, host); });
}

void Editor::land_item(const library_tabs::Item& item, const library_tabs::place::DropSpot& landing,
                       ui::Context<Editor>& cx) {
  with_library(*this, cx, [&](library_view::LibraryView& view, library_view::LibraryHost& host) {
    view.land_item(item, landing, host);
  });
}

}  // namespace corvelin::app::editor
