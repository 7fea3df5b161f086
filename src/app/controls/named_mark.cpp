/*
 * Records where an element was laid out, using a canvas that paints nothing and does its work in
 * the prepaint callback. The callback shares ownership of the registry, so the registry lives at
 * least as long as the callback.
 */
#include "app/controls/named_mark.h"

#include <utility>

#include "ui/window/window.h"

namespace corvelin::app::controls {

namespace {

ui::Canvas covering_parent(ui::Canvas::Prepaint prepaint) {
  return ui::canvas(std::move(prepaint), [](const ui::Bounds&, ui::PaintContext&) {})
      .absolute()
      .top(0)
      .left(0)
      .size_full();
}

}  // namespace

ui::Canvas named_mark(std::string name, std::shared_ptr<NamedMarks> registry) {
  return covering_parent(
      [name = std::move(name), registry = std::move(registry)](const ui::Bounds& bounds, ui::PrepaintContext& cx) {
        (*registry)[name] = bounds;
        // Without a window only the bounds are stored, and a hitbox entry from before stays as it
        // was.
        if (ui::Window* window = cx.window()) registry->hitboxes[name] = window->insert_hitbox(bounds);
      });
}

ui::Canvas named_mark(std::string name, std::shared_ptr<std::map<std::string, ui::Bounds>> registry) {
  return covering_parent([name = std::move(name), registry = std::move(registry)](
                             const ui::Bounds& bounds, ui::PrepaintContext&) { (*registry)[name] = bounds; });
}

}  // namespace corvelin::app::controls
