#pragma once
// The viewer's stage marks: invisible elements covering their parent that record its bounds under their
// name and, only when the bounds are new or changed, ask the window for another frame, so a layout change
// reaches the next build and a still window does not draw in a loop.

#include <memory>
#include <string>

#include "app/drive/named_marks.h"
#include "ui/elements/canvas.h"

namespace corvelin::app::editor {

ui::Canvas stage_mark(std::string name, std::shared_ptr<drive::NamedMarks> registry);

}  // namespace corvelin::app::editor
