#include "media/render/glass.h"

namespace corvelin::glass {

GlassMode mode() { return GlassMode::tint; }

std::pair<image::Image, std::optional<image::Image>> split(const image::Image& frame, double, double) {
  return {frame, std::nullopt};
}

// No material yet: the graphic's own pixels draw alone.
image::Image material(const image::Image&, const image::Image&, const graphics::GraphicGlass&, const Rect&, GlassMode,
                      double) {
  return image::Image();
}

}  // namespace corvelin::glass
