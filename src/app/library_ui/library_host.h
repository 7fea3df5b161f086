#pragma once
// What the Library needs of the editor that holds it, made by the editor for one update. Beside the common
// part (the app, the redraw, the reach back) it asks only for what the Library's own state can't answer.

#include <memory>
#include <optional>
#include <string>

#include "app/controls/view_reach.h"
#include "core/result.h"
#include "ui/element_tree/element.h"

namespace corvelin {
struct EditBatch;
}

namespace corvelin::online {
enum class Online;
}

namespace corvelin::app::controls {
struct NamedMarks;
}

namespace corvelin::app::editor {
struct OpenProject;
}

namespace corvelin::app::library_view {

class LibraryView;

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

 protected:
  LibraryHost() = default;
};

}  // namespace corvelin::app::library_view
