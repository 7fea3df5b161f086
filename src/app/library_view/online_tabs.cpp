// The online sub-tabs' body, with the catalogue requests, thumbnails and polls the
// panel starts for them: muted stand-ins that start nothing until those views are part of the application;
// Stock already leads with the Pixabay key panel.

#include "app/editor/editor.h"
#include "app/editor/rooms/view_parts.h"
#include "app/library_tabs/online/online_search.h"

namespace corvelin::app::editor {

ui::AnyElement Editor::online_body(ui::Window& window, ui::Context<Editor>& cx) {
  // Stock's only provider is Pixabay: its key panel comes first.
  if (library.sub_tab() != library_tabs::online::kStock.name) {
    return ui::AnyElement(stand_in("library-online", "Online", *this));
  }
  return ui::AnyElement(ui::div()
                            .flex()
                            .flex_col()
                            .gap(8)
                            .padding_x(14)
                            .child(key_panel(window, cx))
                            .child(stand_in("library-online", "Online", *this)));
}

void Editor::run_catalogue(const library_tabs::online::CatalogueRequest&, ui::Context<Editor>&) {}

void Editor::online_thumbnails(ui::Context<Editor>&) {}

void Editor::online_poll(ui::Context<Editor>&) {}

}  // namespace corvelin::app::editor
