/*
 * Records its bounds under the id at each paint, overwriting the last; absolute and full size, it
 * covers the element holding it.
 */
#include "app/drive/named_marks.h"

#include <utility>

#include "ui/elements/canvas.h"

namespace corvelin::app::drive {

ui::Canvas named_mark(std::string id, std::shared_ptr<NamedMarks> marks) {
  return ui::canvas([id = std::move(id), marks = std::move(marks)](const ui::Bounds& bounds, ui::PaintContext&) {
           (*marks)[id] = bounds;
         })
      .absolute()
      .top(0)
      .left(0)
      .size_full();
}

}  // namespace corvelin::app::drive
