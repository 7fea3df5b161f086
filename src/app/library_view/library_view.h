#pragma once
// The Library as a view of its own: the rail and panel with their tabs, the project library's cards, the
// saved templates, the New project sheet, the online tabs with their shared asset library and key panels,
// and the Generated tab. The editor holds one and routes its keys, menus, dump and drawing to it; what the
// view needs of the rest of the editor comes through `LibraryHost`.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/library_ui/generate_ui.h"
#include "app/library_ui/library_ui.h"
#include "app/library_ui/online_library_slot.h"
#include "core/time/time.h"
#include "ui/element_tree/element.h"
#include "ui/elements/styled_element.h"

namespace corvelin {
class AssetLibrary;
struct ApplyCameraMoveRequest;
}  // namespace corvelin

namespace corvelin::app::library_tabs::online {
struct OnlineUi;
struct CatalogueRequest;
struct Tile;
struct Gesture;
}  // namespace corvelin::app::library_tabs::online

namespace corvelin::app::library {
struct LibraryEntry;
}

namespace corvelin::app::editor {
struct OpenProject;
}

namespace corvelin::app::library_tabs {
struct Item;
}

namespace corvelin::app::library_tabs::place {
struct DropSpot;
}

namespace corvelin::app::library_tabs::lines {
struct Line;
struct Lines;
}  // namespace corvelin::app::library_tabs::lines

namespace corvelin::app::library_tabs::generate {
enum class PlaceAs : std::uint8_t;
}

namespace corvelin::ui {
class Window;
}

namespace corvelin::graphic_templates {
struct GraphicTemplate;
}

namespace corvelin::app::library_view {

class LibraryHost;
struct TilePoster;
struct LibraryDrag;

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

  // The online tabs' background jobs (library_view/online/online_jobs.cpp). The shared asset library of the
  // online tabs and the key panels when it is open; otherwise it starts opening it once in the background and
  // answers none.
  std::shared_ptr<AssetLibrary> online_library(LibraryHost& host);
  // A catalogue search, parked until the library opens (only the latest one).
  void run_catalogue(const library_tabs::online::CatalogueRequest& request, LibraryHost& host);
  // Scans the shared library folder into the opened library in the background, then asks the shown tab's
  // catalogue search again; and the same after the person chose another folder, which the library serves
  // from then on.
  void online_shared_scan(LibraryHost& host);
  void shared_library_moved(LibraryHost& host);
  // The provider poll a little after a change, and the sending of the requests that are due.
  void online_sync(LibraryHost& host);
  void online_poll(LibraryHost& host);
  // Starts the thumbnail fetches of the tiles painted in view since the last drawing.
  void online_thumbnails(LibraryHost& host);
  // Copies the open project's credits to the clipboard; the outcome is the tab's credits note.
  void copy_credits(LibraryHost& host);

  // The rail, the panel with its lists, placing, import and drops.
  // The rail (rail.cpp): a click switches, folds or opens the panel (only with a project open); `step_rail`
  // moves the keyboard along the rail (-1 or +1) without changing the tab; the rail's element; and the
  // panel's one search field, made the first time a search row is drawn.
  void rail_click(library_tabs::Tab tab, LibraryHost& host);
  void step_rail(int step, ui::Window* window, LibraryHost& host);
  ui::AnyElement library_rail(ui::Window& window, LibraryHost& host);
  void search_box(LibraryHost& host);
  // The panel with its header, search row, sub-strip and the body of the shown tab (panel.cpp,
  // sub_strip.cpp), and the item lists (items_view.cpp).
  ui::AnyElement library_panel(ui::Window& window, LibraryHost& host);
  ui::AnyElement sub_strip(LibraryHost& host);
  ui::AnyElement items_body(ui::Window& window, LibraryHost& host);
  // The inspector's card of a picked item (item_card.cpp), shown in place of the inspector.
  ui::AnyElement library_item_panel(const library_tabs::Item& item, LibraryHost& host);
  // Picking an item for its card and landing it at a spot; an item dropped on the timeline at the pointer's
  // window position, and the timeline panel that takes such drops (placing.cpp, drops.cpp).
  void pick_item(const std::string& id, LibraryHost& host);
  void land_item(const library_tabs::Item& item, const library_tabs::place::DropSpot& landing, LibraryHost& host);
  void drop_item(const LibraryDrag& drag, float x, float y, LibraryHost& host);
  ui::Div with_library_drop(ui::Div timeline, LibraryHost& host);
  // Puts a camera move on a take through the engine, in the background; the answer is dropped when another
  // project is open by then.
  void camera_move(const ApplyCameraMoveRequest& request, LibraryHost& host);
  // Plays the line from the take's reading, cutting the other takes' copies; a refusal is the timeline's
  // notice, and a line that then plays out of the Script's order says so after the swap (placing.cpp).
  void swap_take(const std::string& line, const std::string& take, std::uint64_t reading, LibraryHost& host);
  // The Import button's prompt, and bringing files in (import.cpp): kit files to the kit import, the rest to
  // the open project's media intake, whose progress and answer show as the timeline's notice.
  void library_import_choose(LibraryHost& host);
  void import_files(std::vector<std::filesystem::path> paths, LibraryHost& host);
  // The Script tab's Lines body (lines_tab.cpp); the rebuild of its model in the background when the project
  // or its words changed since the last one began, at most one at a time; one Script line with its text, a
  // chip per take and Cut.
  ui::AnyElement lines_body(LibraryHost& host);
  void refresh_lines(LibraryHost& host);
  ui::AnyElement line_row(const library_tabs::lines::Line& line, const library_tabs::lines::Lines& lines,
                          LibraryHost& host);
  // The Effects tab's Overlays body (overlays_list.cpp).
  ui::AnyElement overlays_body(LibraryHost& host);

  // The service key panels (library_view/keys/): fal (the Settings dialog, the Generated tab), Pixabay (the
  // Settings dialog, the Stock tab) and Auphonic (the Settings dialog), each with its masked key input.
  ui::AnyElement fal_key_panel(ui::Window& window, LibraryHost& host);
  ui::AnyElement fal_key_field(ui::Window& window, LibraryHost& host);
  ui::AnyElement key_panel(ui::Window& window, LibraryHost& host);
  ui::AnyElement key_field(ui::Window& window, LibraryHost& host);
  ui::AnyElement auphonic_key_panel(ui::Window& window, LibraryHost& host);
  ui::AnyElement auphonic_field(ui::Window& window, LibraryHost& host);
  // The key panels' jobs (library_view/keys/key_jobs.cpp): each runs against the online library's key
  // store in the background and does nothing while the library is not open.
  void check_fal_key(LibraryHost& host);
  void save_fal_key(LibraryHost& host);
  void remove_fal_key(LibraryHost& host);
  void check_key(LibraryHost& host);
  void save_key(LibraryHost& host);
  void remove_key(LibraryHost& host);
  void auphonic_look(LibraryHost& host);
  void auphonic_save(LibraryHost& host);
  void auphonic_check(LibraryHost& host);
  void auphonic_remove(LibraryHost& host);

  // The Online sub-tabs' body (library_view/online/online_ui.cpp), one result tile or font row in it
  // (asset_tile.cpp), picking a result for the inspector's asset card and that card (asset_card.cpp), and
  // the download that places, adds or applies an asset, from a drop at a spot or a card's gesture, with the
  // failure of one of its steps; a stale job's is dropped (asset_use.cpp).
  ui::AnyElement online_body(ui::Window& window, LibraryHost& host);
  ui::AnyElement asset_tile(const library_tabs::online::Tile& tile, bool selected, bool show_source, LibraryHost& host);
  ui::AnyElement font_row(const library_tabs::online::Tile& tile, bool selected, LibraryHost& host);
  void pick_asset(const library_tabs::online::Tile& tile, LibraryHost& host);
  ui::AnyElement asset_panel(LibraryHost& host);
  void begin_asset(const std::string& id, const library_tabs::place::DropSpot& spot, LibraryHost& host);
  void begin_asset(const std::string& id, const library_tabs::online::Gesture& gesture, LibraryHost& host);
  void asset_failed(const std::string& id, std::uint64_t serial, const std::string& message, LibraryHost& host);

  // Media's Generated tab (library_view/generate/generate_view.cpp), and its jobs (generate_jobs.cpp), each a
  // no-op while the online library is not open: a price first and the spend only on it, the takes' progress
  // read every 500 ms while they are made, fal asked to stop, the takes read again while stale (one reading
  // at a time), and a take placed over the selected clips or at the playhead.
  ui::AnyElement generate_body(ui::Window& window, LibraryHost& host);
  void ask_quote(LibraryHost& host);
  void spend(LibraryHost& host);
  void cancel_generating(LibraryHost& host);
  void read_takes(LibraryHost& host);
  void place_take(const std::string& asset_id, library_tabs::generate::PlaceAs as, LibraryHost& host);

  // The project library's cards on the start view, the New project sheet and the saved templates.
  // The start view's project menu: the library row it belongs to, none while closed.
  std::optional<std::size_t> project_menu;
  std::optional<std::string> manage_status;  // the last library action's result
  // The project library's cards and actions (library_view/library_manage.cpp): the background card read, a
  // menu row's action on the listed entry, the rename and Trash commits of the sheets, closing the open
  // project when it is the package acted on (true when it closed it), and the dump's "library […]" line.
  void manage_read_cards(LibraryHost& host);
  void manage_act(std::size_t entry, const std::string& action, LibraryHost& host);
  void manage_rename_commit(LibraryHost& host);
  void manage_trash_commit(LibraryHost& host);
  bool manage_close_if_open(const std::filesystem::path& package, LibraryHost& host);
  std::string library_dump(const std::vector<library::LibraryEntry>& entries) const;
  // The New project sheet (library_view/new_project_view.cpp): opening it on the library's kits (the title
  // field takes the keyboard when a window is given), its card while open (the overlays lay it on the frame
  // every sheet shares), closing it, and Create, which makes the package in the background, once at a time,
  // and opens it.
  void new_project_open(ui::Window* window, LibraryHost& host);
  std::optional<ui::Div> new_project_sheet(LibraryHost& host);
  void new_project_close(ui::Window* window, LibraryHost& host);
  void new_project_create(LibraryHost& host);
  // Saving a graphic as a template and changing saved ones (library_view/template_save_view.cpp): "Save as
  // Template…" asks the engine for a dry run and opens the sheet; Save checks the name and runs the save in
  // the background, once at a time. A saved tile's Rename… opens the rename sheet; Delete deletes without
  // asking. The sheets are cards the overlays lay on the shared frame. The dump's "saved-templates" line
  // reads the kit's own templates of the open project.
  void open_save_template(const std::string& clip, LibraryHost& host);
  std::optional<ui::Div> save_template_sheet(LibraryHost& host);
  void commit_save_template(LibraryHost& host);
  void open_template_rename(const std::string& template_id, const std::string& name, LibraryHost& host);
  std::optional<ui::Div> rename_template_sheet(LibraryHost& host);
  void commit_template_rename(LibraryHost& host);
  void delete_template(const std::string& template_id, LibraryHost& host);
  std::string saved_templates_dump(const editor::OpenProject* open) const;
  // The Graphics tab's Templates body (library_view/templates_tab.cpp); one template or overlay tile: its
  // poster, a second picture shown while the pointer is over it, Place and Insert, a click to pick, a double
  // click to land, and a drag; and the landing through the engine's addGraphic on the main thread, a refusal
  // the timeline's notice, a success logged and selected.
  ui::AnyElement templates_body(ui::Window& window, LibraryHost& host);
  ui::AnyElement template_tile(const library_tabs::Item& item, const TilePoster& poster,
                               const std::optional<std::filesystem::path>& hover_picture, bool picked,
                               LibraryHost& host);
  void land_template(const std::string& template_id, const std::optional<std::string>& lane, Time at, bool insert,
                     LibraryHost& host);
};

}  // namespace corvelin::app::library_view
