/*
 * Passes the question on to the graphics cache's add-on lookup, where it is decided.
 */
#include "app/graphics_renderer/renderer_addon.h"

#include "media/graphics_cache/addon/addon_store.h"

namespace corvelin::app::renderer_addon {

bool needed_for(const GraphicContent& content) { return graphics_cache::addon::needed_for(content); }

}  // namespace corvelin::app::renderer_addon
