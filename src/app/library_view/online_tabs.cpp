// The online sub-tabs' body and Media's Generated body, with the catalogue requests and thumbnails the
// panel starts for them: muted stand-ins that start nothing until those views are part of the application.

#include "app/editor/editor.h"
#include "app/editor/rooms/view_parts.h"

namespace corvelin::app::editor {

ui::AnyElement Editor::online_body(ui::Context<Editor>&) {
  return ui::AnyElement(stand_in("library-online", "Online", *this));
}

ui::AnyElement Editor::generate_body(ui::Window&, ui::Context<Editor>&) {
  return ui::AnyElement(stand_in("library-generate", "Generated", *this));
}

void Editor::run_catalogue(const library_tabs::online::CatalogueRequest&, ui::Context<Editor>&) {}

void Editor::online_thumbnails(ui::Context<Editor>&) {}

}  // namespace corvelin::app::editor
