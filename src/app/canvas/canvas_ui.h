#pragma once
// The canvas's state in the editor: where the picture lies in the window and the clip drag in progress,
// with whether its note was shown during this drag; and graphics mode, idle at start: its memory of the
// Library, the field boxes measured per graphic, the measurement in flight, a double click waiting for
// boxes and the text box open on the picture.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "app/canvas_view/drag.h"
#include "app/canvas_view/source_drag.h"
#include "app/graphics_mode/template_boxes.h"
#include "app/graphics_mode/text_target.h"
#include "app/library_ui/library_ui.h"
#include "core/geometry/rect.h"
#include "ui/core/subscription.h"
#include "ui/text_input/text_input.h"

namespace corvelin {
struct Project;
}

namespace corvelin::app::graphics_mode_view {
class FieldMeasurer;
}

namespace corvelin::app::canvas {

struct CanvasUi {
  std::optional<Rect> stage;  // the picture, window pixels; set by the viewer on every frame that knows it
  std::optional<canvas_view::Drag> drag;
  // A layout pane moved or resized; at most one of the two drags at a time. Its previews are made from
  // a light copy of the project as it was when the drag started.
  std::optional<canvas_view::SourceDrag> source_drag;
  std::shared_ptr<const Project> light;
  bool told = false;

  // When a project closes.
  void reset();
  // "canvas idle", "canvas drag {id} pressed|moved to {x:.4},{y:.4} guides {x|-}{y|-}", or
  // "canvas source {id} {source} move|resize-{corner} pressed|moved to {place} guides {x|-}{y|-}[ fixed "…"]".
  std::string describe() const;
};

// The text box open over a graphic's field: the words it showed when it opened and the project revision
// they were read at, the input and its events, and the field's place in normalised picture coordinates.
struct CanvasText {
  std::string clip;
  std::string before;
  std::int64_t revision = 0;
  ui::Entity<ui::TextInput> input;
  Rect rect;
  std::vector<ui::Subscription> events;  // Enter and loss of focus commit
  graphics_mode::TextTarget target;
};

// Graphics mode's memory of the Library: what it showed when the mode was entered and when it was last
// left, and the group the Library remembered for the tab the mode opened, as it was before (none: none).
struct GraphicsUi {
  struct Pending {
    std::string clip;
    double x = 0;  // normalised picture coordinates of the click
    double y = 0;
  };
  // The last measurement of a graphic: the key it was made for, and its boxes or why there are none.
  struct Measured {
    std::string key;
    std::variant<graphics_mode::TemplateBoxes, std::string> result;
  };

  std::optional<std::pair<std::string, std::string>> measuring;  // clip and key; one at a time
  std::optional<Pending> pending;
  std::optional<CanvasText> text;
  std::optional<library_view::LibraryPlace> library_before;
  std::optional<library_view::LibraryPlace> library_in_mode;
  std::optional<std::pair<library_tabs::Tab, std::optional<std::string>>> graphics_tab_group;
  std::map<std::string, Measured> boxes;  // by clip
  std::uint64_t measured = 0;             // measurements finished since start, failures included
  // The headless browser's measurer unless a test hands in its own.
  std::shared_ptr<const graphics_mode_view::FieldMeasurer> measurer;

  // Everything but the Library memory, the count and the measurer.
  void project_closed();
};

}  // namespace corvelin::app::canvas
