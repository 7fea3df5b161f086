#pragma once
// Where the viewer's picture goes: letterboxed at its aspect inside a stage less a 14 px margin on every
// side. Sizes that are zero, negative or not numbers never give a rectangle of NaN.

#include <optional>

#include "core/geometry/rect.h"
#include "ui/style/geometry.h"

namespace corvelin::app::editor {

inline constexpr double kStageMargin = 14;

// The picture element inside the stage: either placed at a rectangle (relative to the stage's box) or,
// when the stage is not measured yet or too small, set 14 from each of its four edges.
struct PicturePlace {
  bool inset = true;
  Rect rect;  // only when not inset

  friend bool operator==(const PicturePlace&, const PicturePlace&) = default;
};

PicturePlace place_picture(const std::optional<ui::Bounds>& stage, double picture_width, double picture_height);

// The picture's rectangle in window pixels over a stage mark's bounds: 0 × 0 at the stage's origin plus the
// margin when either the room or the picture has no positive side.
Rect fit_picture(const ui::Bounds& stage, double picture_width, double picture_height);

}  // namespace corvelin::app::editor
