/*
 * Builds a canvas whose prepaint callback writes its bounds into the registry and whose paint
 * callback draws nothing. The callback shares ownership of the registry, so the map lives as long
 * as the callback does.
 */
#include "app/editor/viewer/stage_mark.h"

#include <utility>

#include "ui/window/window.h"

namespace corvelin::app::editor {

ui::Canvas stage_mark(std::string name, std::shared_ptr<drive::NamedMarks> registry) {
  return ui::canvas(
             [name = std::move(name), registry = std::move(registry)](const ui::Bounds& bounds,
                                                                      ui::PrepaintContext& cx) {
               auto found = registry->find(name);
               if (found != registry->end() && found->second == bounds) return;
               (*registry)[name] = bounds;
               if (cx.window()) cx.window()->request_animation_frame();
             },
             [](const ui::Bounds&, ui::PaintContext&) {})
      .absolute()
      .top(0)
      .left(0)
      .size_full();
}

}  // namespace corvelin::app::editor
