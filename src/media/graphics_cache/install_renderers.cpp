/*
 * Builds one shared const instance of each of the four renderers and passes them to the registry
 * as one list in a single install call, so they are reached only through const methods.
 */
#include "media/graphics_cache/install_renderers.h"

#include <memory>

#include "media/graphics_cache/html_graphics.h"
#include "media/graphics_cache/moving_text_graphic.h"
#include "media/graphics_cache/section_card_graphic.h"
#include "media/graphics_cache/web_view_graphic.h"
#include "media/render/renderers/graphic_renderers.h"

namespace corvelin::graphics_cache {

void install_renderers() {
  graphics::GraphicRenderers::install(
      {std::make_shared<const SectionCardGraphic>(), std::make_shared<const MovingTextGraphic>(),
       std::make_shared<const WebKitGraphic>(), std::make_shared<const HyperFramesGraphic>()});
}

}  // namespace corvelin::graphics_cache
