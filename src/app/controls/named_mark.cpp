#include "app/controls/named_mark.h"

#include <utility>

namespace corvelin::app::controls {

ui::Canvas named_mark(std::string name, std::shared_ptr<NamedMarks> registry) {
  return ui::canvas(
             [name = std::move(name), registry = std::move(registry)](const ui::Bounds& bounds, ui::PrepaintContext&) {
               (*registry)[name] = bounds;
             },
             [](const ui::Bounds&, ui::PaintContext&) {})
      .absolute()
      .top(0)
      .left(0)
      .size_full();
}

}  // namespace corvelin::app::controls
