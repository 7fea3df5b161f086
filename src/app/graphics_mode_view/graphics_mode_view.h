#pragma once
// Graphics mode as a view of its own: its state (`ui`: the memory of the Library, the field boxes measured
// per graphic, the measurement in flight, a double click waiting for boxes and the text box open on the
// picture), and everything that switches it, types on the picture, measures and draws. The editor holds one
// and hands each call a host (graphics_mode_host.h) for what lies outside it.

#include <optional>
#include <string>

#include "app/canvas/canvas_ui.h"
#include "app/controls/named_mark.h"
#include "app/library_ui/library_ui.h"
#include "ui/element_tree/element.h"

namespace corvelin::ui {
class Window;
}

namespace corvelin::app::editor {
struct OpenProject;
}

namespace corvelin::app::graphics_mode_view {

class GraphicsModeHost;
using editor::OpenProject;

// What the state dump's part reads of the rooms around the mode.
struct DumpAround {
  library_view::LibraryPlace library;  // what the Library shows
  bool guides = false;                 // the viewer draws the title-safe frame
};

class GraphicsModeView {
 public:
  // Entering the mode brings the Library's Graphics tab up (or what it showed in the mode last time);
  // leaving it commits the words being typed, forgets a waiting double click and brings back what the
  // Library showed before, without disturbing the group it remembers for the Graphics tab (set_mode.cpp).
  void enter(GraphicsModeHost& host);
  void leave(GraphicsModeHost& host);

  // Typing into graphics on the picture (canvas_text.cpp). A double click (window pixels) is taken when it
  // opens a box or waits for one; Enter, a click away or leaving the mode commits the box's words, Escape
  // leaves them. `window` may be none (headless).
  bool canvas_text_double_click(double x, double y, ui::Window* window, GraphicsModeHost& host);
  bool open_canvas_text_at(const std::string& clip, double u, double v, ui::Window* window, GraphicsModeHost& host);
  void finish_canvas_text(bool commit, ui::Window* window, GraphicsModeHost& host);

  // Runs on every frame of the Editing room in the mode with a project open (measure_boxes.cpp): it opens the
  // box a double click waits for and starts the next measurement of field boxes (one at a time).
  void tick(ui::Window* window, GraphicsModeHost& host);
  void measure_boxes(const std::string& clip, const std::string& key, GraphicsModeHost& host);

  // The field's outline and the open box over the picture; none without a box (graphics_overlay.cpp).
  std::optional<ui::AnyElement> overlay(ui::Window& window, GraphicsModeHost& host);
  // " || graphics …" for the open project, empty without its model; the editor asks only in the mode.
  std::string dump(const OpenProject& open, const DumpAround& around, const controls::NamedMarks& marks) const;

  canvas::GraphicsUi ui;
};

}  // namespace corvelin::app::graphics_mode_view
