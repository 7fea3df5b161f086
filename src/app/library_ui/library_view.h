#pragma once
// The Library as a view of its own: the rail and panel with their tabs, the project library's cards, the
// saved templates, the New project sheet, the online tabs with their shared asset library and key panels,
// and the Generated tab. The editor holds one and routes its keys, menus, dump and drawing to it; what the
// view needs of the rest of the editor comes through `LibraryHost`. The class sits with the Library's state,
// below both the editor that holds it and the view files that define its methods.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/library_ui/generate_ui.h"
#include "app/library_ui/library_ui.h"
#include "app/library_ui/online_library_slot.h"

namespace corvelin::app::library_tabs::online {
struct OnlineUi;
}

namespace corvelin::graphic_templates {
struct GraphicTemplate;
}

namespace corvelin::app::library_view {

class LibraryHost;
struct TilePoster;

class LibraryView {
 public:
  LibraryView();
  ~LibraryView();
  LibraryView(LibraryView&&) noexcept;
  LibraryView& operator=(LibraryView&&) noexcept;

  LibraryUi library;
  ManageUi manage;
  TemplatesUi templates;
  NewProjectUi new_project;
  // The online tabs' search, thumbnails, downloads and key panel (library_tabs/online/online_assets.h); made
  // with the view, never null.
  std::unique_ptr<library_tabs::online::OnlineUi> online;
  // The Pixabay key input; the rest of that panel's state is `online->key_setup`.
  std::optional<KeyInput> online_key_field;
  OnlineLibrarySlot online_library_slot;
  // The Generated tab's state with the fal and the Auphonic key panels.
  GenerateUi generate;

  // The picture a template tile shows now (posters.cpp); may start the one kit poster render.
  TilePoster template_poster(const graphic_templates::GraphicTemplate& graphic, LibraryHost& host);
  // "{id}={plain|kit|failed|plain-making}" per built-in template; nothing before the Templates tab was drawn.
  std::vector<std::string> templates_dump() const;
};

}  // namespace corvelin::app::library_view
