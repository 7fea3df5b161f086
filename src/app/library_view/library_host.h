#pragma once
// What the Library needs of the editor that holds it, made by the editor for one update. Beside the common
// part (the app, the redraw, the reach back) it asks only for what the Library's own state can't answer.

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/controls/view_reach.h"
#include "core/result.h"
#include "core/time/time.h"
#include "ui/element_tree/element.h"
#include "ui/style/geometry.h"
#include "ui/window/window_list.h"

namespace corvelin {
struct EditBatch;
}

namespace corvelin::online {
enum class Online;
}

namespace corvelin::ui {
class PathPrompt;
class Window;
}  // namespace corvelin::ui

namespace corvelin::app {
struct Settings;
}

namespace corvelin::app::library {
struct LibraryEntry;
}

namespace corvelin::app::inspector {
struct Panel;
}

namespace corvelin::app::library_tabs {
struct Item;
}

namespace corvelin::app::library_tabs::place {
struct DropSpot;
}

namespace corvelin::app::controls {
struct NamedMarks;
}

namespace corvelin::app::editor {
struct OpenProject;
}

namespace corvelin::app::library_view {

class LibraryView;
struct TilePoster;

class LibraryHost;

// What the Library's listeners and background tasks keep to reach the view later.
using LibraryReach = controls::ViewReach<LibraryView, LibraryHost>;

class LibraryHost : public controls::ViewHost<LibraryView, LibraryHost> {
 public:
  // The open project: its snapshot, timeline and files, which the Library's items are placed into and its
  // credits read from; none on the start view.
  virtual editor::OpenProject* open_project() = 0;
  // Carries out a change of the open project as one edit (an asset placed, a font set).
  virtual void apply_edit(EditBatch batch) = 0;

  // For the rail, the panel and its lists, placing and import.
  // Graphics mode shows its own tab, so a rail click there leaves the tab saved for the next start alone.
  virtual bool graphics_mode() = 0;
  // The settings, which keep the shown tab and the fold for the next start and the recent projects a rename
  // or a move to the Trash rewrites, and their saving.
  virtual Settings& settings() = 0;
  virtual void save_settings() = 0;
  // The width the Library's shell shows at `now`, its slide included, from which a fold or an unfold starts.
  virtual float shell_width(std::chrono::steady_clock::time_point now, bool reduced) = 0;
  // The bodies of the tabs other rooms draw: the Script tab's Words (the script room), the Brands tab's
  // kits and its header buttons (the kit editor); and the Media tab's "From a page…", which opens the page
  // capture.
  virtual ui::AnyElement script_words(ui::Window& window) = 0;
  virtual ui::AnyElement brands_body() = 0;
  virtual ui::AnyElement brands_header_actions() = 0;
  virtual void open_page_capture() = 0;
  // The inspector's moving preview of a caption style, which a caption style's card shows too.
  virtual ui::AnyElement caption_preview(std::string_view preset) = 0;
  // The inspector's panel for the selection: a placed effect or light goes on the clips it would edit.
  virtual std::shared_ptr<const inspector::Panel> inspector_read() = 0;
  // The timeline's lanes surface in window points as last laid out, against which a drop is placed.
  virtual ui::Bounds lanes_surface() = 0;
  // An overlay lands as one edit whose made clips end up selected; everything else through `apply_edit`.
  virtual void apply_creating(EditBatch batch) = 0;
  // Takes in the engine's change of the open project after a camera move, an import or a landed template
  // (whose new clip is then selected).
  virtual void follow_twin() = 0;
  // Kit files brought in go to the Brands tab's kit import.
  virtual void import_kits(std::vector<std::filesystem::path> paths) = 0;
  // Where the Import panel asks (a test's fake, else the desktop's), and the window it sits over; none
  // without one (headless).
  virtual std::shared_ptr<ui::PathPrompt> path_prompt() = 0;
  virtual ui::WindowHandle main_window() = 0;
  // Opens an address from a provider's answer in the desktop's browser (tests hand their own opener).
  virtual Result<void, std::string> open_url(const std::string& url) = 0;
  // Where the view's marks go, by which the scripted driver finds its buttons and fields.
  virtual std::shared_ptr<controls::NamedMarks> marks() = 0;
  // Opens a page in the desktop's browser (a key panel's "Get a key on …"); a failure is only logged.
  virtual void open_in_browser(const std::string& url) = 0;
  // The Settings dialog's privacy switches, which the key panels point to: the "Privacy settings" button
  // marked under `id`, and the line saying the service is off with that button (none while it is on).
  virtual ui::AnyElement privacy_link(std::string id) = 0;
  virtual std::optional<ui::AnyElement> privacy_off_note(online::Online service, std::string id) = 0;

  // For the project library's cards, the New project sheet and the saved templates.
  // The project library folder's packages as the start view lists them, which the cards and their menus
  // are of; and listing the folder again after a package in it was made, renamed, copied or trashed.
  virtual const std::vector<library::LibraryEntry>& library_entries() = 0;
  virtual void refresh_library() = 0;
  // Opens a package as the project (a made one; a renamed one that was open, or the old one again when the
  // rename failed).
  virtual void open_package(const std::filesystem::path& package) = 0;
  // Closes the open project with its thumbnails and menus and gives the window the product's name back:
  // a rename or a move to the Trash of the open package closes it first.
  virtual void close_project() = 0;
  // The library folder in force (the command line's, else the setting's), where a new project is made.
  virtual std::filesystem::path library_folder() = 0;
  // Gives the keyboard back to the main view when the New project sheet closes.
  virtual void focus_main_view(ui::Window& window) = 0;

 protected:
  LibraryHost() = default;
};

}  // namespace corvelin::app::library_view
