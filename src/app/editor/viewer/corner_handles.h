#pragma once
// The four handles on the corners of a layout pane's box, top-left, top-right, bottom-left, bottom-right,
// each a 14 px square centred on its corner holding a small white dot and marked "canvas-handle-{tl|tr|bl|br}".
// Positions are relative to `origin`, the overlay parent's top-left corner; a press on one goes to
// `Editor::canvas_press`, whose corner test picks the corner.

#include <memory>
#include <vector>

#include "app/drive/named_marks.h"
#include "core/geometry/point.h"
#include "core/geometry/rect.h"
#include "ui/elements/styled_element.h"

namespace corvelin::app::editor {

std::vector<ui::Div> corner_handles(Point origin, const Rect& rect, const std::shared_ptr<drive::NamedMarks>& marks);

}  // namespace corvelin::app::editor
