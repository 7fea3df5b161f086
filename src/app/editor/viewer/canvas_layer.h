#pragma once
// The Edit and Graphics modes' layer over the picture: the element that takes presses, the selection box
// with its name and size chips, the guides of a drag, the window-wide listeners while one runs, and the
// Graphics mode's title-safe frame.

#include <optional>
#include <string>

#include "app/editor/editor.h"
#include "core/geometry/rect.h"
#include "ui/core/context.h"
#include "ui/element_tree/element.h"

namespace corvelin::app::editor {

// None while the "canvas-stage" mark has no bounds or the picture has no width.
std::optional<ui::AnyElement> canvas_layer(Editor& e, ui::Context<Editor>& cx);

// Where the chips of a selection box go, relative to the box's own top and bottom: the name chip above the
// box when 22 px of picture lie above it, else 4 inside; the size chip 6 below when 26 px remain below,
// else 24 above the bottom, inside.
struct ChipPlaces {
  double name_top = 0;
  double size_top = 0;

  friend bool operator==(const ChipPlaces&, const ChipPlaces&) = default;
};
ChipPlaces chip_places(const Rect& box, const Rect& picture);

// "{w} × {h}": the box's size on the project's canvas, halves away from zero.
std::string size_text(const Rect& box, const Rect& picture, double canvas_width, double canvas_height);

// "canvas-selected-{id}" with every ":" of the id as "_".
std::string selected_mark(std::string_view id);

}  // namespace corvelin::app::editor
