#include "media/image/plain_picture.h"

#include <cmath>
#include <variant>

#include "media/image/frame.h"
#include "media/image/geometry.h"
#include "media/image/image.h"

namespace corvelin::image {
namespace {

// Equal to within a millionth of a pixel, as the maps' products of scales and sizes come out.
bool same(double a, double b) { return std::fabs(a - b) <= 1e-6 * std::max(1.0, std::fabs(b)); }

bool same_rect(const Rect& a, const Rect& b) {
  return same(a.x, b.x) && same(a.y, b.y) && same(a.width, b.width) && same(a.height, b.height);
}

// A picture the engine reads as video-range BT.709 4:2:0 that covers every texel of its size: an unknown
// matrix reads as BT.709 in video range, as any tag it has no matrix for does.
bool plain_frame(const Node::Source& source) {
  const auto* decoded = std::get_if<SourcePixels::Decoded>(&source.pixels.kind);
  if (decoded == nullptr) return false;
  const DecodedFrame& frame = decoded->frame;
  if (frame.layout != PixelLayout::video_range_420 || frame.matrix == 1 || frame.matrix == 2) return false;
  if (frame.width != source.width || frame.height != source.height || frame.width == 0 || frame.height == 0)
    return false;
  const auto holds = [](const Plane& plane, std::size_t rows, std::size_t row_bytes) {
    return plane.bytes_per_row >= row_bytes && plane.data.size() >= (rows - 1) * plane.bytes_per_row + row_bytes;
  };
  const std::size_t w = frame.width, h = frame.height;
  return frame.planes.size() >= 2 && holds(frame.planes[0], h, w) &&
         holds(frame.planes[1], (h + 1) / 2, 2 * ((w + 1) / 2));
}

}  // namespace

std::optional<PlainPicture> plain_picture(const Image& image, const Rect& extent) {
  if (!finite_nonempty(extent)) return std::nullopt;
  // `need` is the part of the current node's space that lands on the output: it starts as the output and is
  // carried back through each map on the way down.
  Rect need = extent;
  const Image* at = &image;
  for (;;) {
    const Node& node = at->node();
    if (const auto* over = std::get_if<Node::Over>(&node.kind)) {
      // What lies under a picture covering the whole output shows nowhere.
      at = &over->top;
    } else if (const auto* crop = std::get_if<Node::Crop>(&node.kind)) {
      if (!within(need, standardized(crop->rect))) return std::nullopt;
      at = &crop->child;
    } else if (const auto* t = std::get_if<Node::Transform>(&node.kind)) {
      const Affine& m = t->transform;
      if (m.b != 0 || m.c != 0 || !(m.a > 0) || !(m.d > 0) || !std::isfinite(m.a) || !std::isfinite(m.d) ||
          !std::isfinite(m.tx) || !std::isfinite(m.ty))
        return std::nullopt;
      need = Rect{(need.x - m.tx) / m.a, (need.y - m.ty) / m.d, need.width / m.a, need.height / m.d};
      at = &t->child;
    } else if (const auto* source = std::get_if<Node::Source>(&node.kind)) {
      if (!plain_frame(*source)) return std::nullopt;
      // The picture's own rectangle must be exactly what lands on the output: no part of it cut off, no edge
      // repeated.
      if (!same_rect(need, Rect{0, 0, double(source->width), double(source->height)})) return std::nullopt;
      const auto& decoded = std::get<SourcePixels::Decoded>(source->pixels.kind);
      return PlainPicture{at->shared_node(), &decoded.frame};
    } else {
      return std::nullopt;
    }
  }
}

}  // namespace corvelin::image
