#include "app/graphics_renderer/renderer_addon.h"

#include "app/graphics_renderer/renderer_status.h"
#include "core/composition/composition_variables.h"
#include "media/graphics_cache/web_view_graphic.h"

namespace corvelin::app::renderer_addon {

bool needed_for(const GraphicContent& content) {
  using composition::VisualSource;
  if (!VisualSource::of(content)) return false;
  if (VisualSource::renderer(content) == composition::RendererChoice::webkit && graphics_cache::available())
    return false;
  return !hyperframes_graphic::cli().available();
}

}  // namespace corvelin::app::renderer_addon
