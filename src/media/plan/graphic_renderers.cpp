/*
 * Builds one registry for the process and answers each template query with false, under a shared
 * lock.
 */
#include "media/plan/graphic_renderers.h"

#include <mutex>

namespace corvelin::graphics {

const GraphicRenderers& GraphicRenderers::shared() {
  static const GraphicRenderers registry;
  return registry;
}

bool GraphicRenderers::draws_template(std::string_view) const {
  const std::shared_lock read(lock_);
  return false;
}

}  // namespace corvelin::graphics
