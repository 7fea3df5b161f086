#pragma once
// Frosted glass under graphics that carry a glass shape: the material drawn from what lies behind the shape.

#include <optional>
#include <utility>

#include "core/geometry/rect.h"
#include "media/image/image.h"

namespace corvelin::graphics {
struct GraphicGlass;
}

namespace corvelin::glass {

enum class GlassMode { full, tint };

// The process-wide mode, decided on first use and kept.
GlassMode mode();

// A cached graphic frame (picture above, glass shape below, each `height` high) as its picture and its shape.
std::pair<image::Image, std::optional<image::Image>> split(const image::Image& frame, double width, double height);

// The material of one graphic: `behind` is everything below it, `shape` its glass shape on the canvas, `scale`
// canvas pixels per reference pixel.
image::Image material(const image::Image& behind, const image::Image& shape, const graphics::GraphicGlass& glass,
                      const Rect& canvas, GlassMode mode, double scale);

}  // namespace corvelin::glass
