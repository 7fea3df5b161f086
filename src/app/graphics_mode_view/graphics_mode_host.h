#pragma once
// What Graphics mode needs of the window around it. The editor implements it for one update at a time; the
// view keeps nothing of it past that update but the reach back.

#include <memory>
#include <optional>
#include <string>

#include "app/controls/named_mark.h"
#include "app/controls/view_reach.h"
#include "app/library_ui/library_ui.h"
#include "core/geometry/rect.h"
#include "ui/window/window_list.h"

namespace corvelin {
struct EditBatch;
}

namespace corvelin::ui {
class Window;
}

namespace corvelin::app::editor {
struct OpenProject;
}

namespace corvelin::app::graphics_mode_view {

class GraphicsModeView;
using editor::OpenProject;

class GraphicsModeHost : public controls::ViewHost<GraphicsModeView, GraphicsModeHost> {
 public:
  // The project whose graphics are typed into and measured: its model, player, timeline and engine; none
  // while no project is open.
  virtual OpenProject* open_project() = 0;
  // Whether the Editing room is in Graphics mode: only there does a double click type and the tick measure.
  virtual bool in_graphics_mode() = 0;
  // A script drives the program: presses it did not dispatch are not the person's and are ignored.
  virtual bool driving() = 0;
  // Where every control records its bounds: a double click lands only once the picture's stage has been
  // laid out, and the text box marks itself for the driver.
  virtual std::shared_ptr<controls::NamedMarks> marks() = 0;
  // The picture in window pixels as the viewer last laid it out; none before.
  virtual std::optional<Rect> stage() = 0;
  // A double click that reaches a graphic's words ends the canvas drag its first press began.
  virtual void end_canvas_drag() = 0;
  // The main window, whose main view gets the keyboard back when a box commits on Enter or on losing focus;
  // none without one (headless).
  virtual ui::WindowHandle main_window() = 0;
  // A closed box gives the keyboard back to the main view in that window.
  virtual void focus_main_view(ui::Window& window) = 0;
  // The words typed on the picture: one edit of the open project, so undo and the review log see it.
  virtual void apply_edit(EditBatch batch) = 0;
  // The Library, which the mode brings to its Graphics tab and back: what it shows, showing another place,
  // and the group it remembers for a tab (none: none), set or forgotten.
  virtual library_view::LibraryPlace library_place() = 0;
  virtual void library_go_to(const library_view::LibraryPlace& place) = 0;
  virtual std::optional<std::string> library_group(library_tabs::Tab tab) = 0;
  virtual void library_remember_group(library_tabs::Tab tab, std::optional<std::string> group) = 0;

 protected:
  GraphicsModeHost() = default;
};

using GraphicsModeReach = controls::ViewReach<GraphicsModeView, GraphicsModeHost>;

}  // namespace corvelin::app::graphics_mode_view
