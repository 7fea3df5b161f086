#include "media/image/overlaid_picture.h"

#include <algorithm>
#include <cmath>

#include "media/image/geometry.h"
#include "media/image/readback.h"

namespace corvelin::image {
namespace {

// A side's texels [first, last) that a span [low, high) of engine space reaches, within 0 … size: every texel
// whose unit box meets the span.
std::pair<std::uint32_t, std::uint32_t> texels_reached(double low, double high, std::uint32_t size) {
  const double first = std::clamp(std::floor(low), 0.0, double(size));
  const double last = std::clamp(std::ceil(high), 0.0, double(size));
  return {static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(last)};
}

// Out to whole 2 × 2 blocks: even first texels, and even last ones but at the output's edge.
std::uint32_t down_to_even(std::uint32_t v) { return v & ~std::uint32_t{1}; }
std::uint32_t up_to_even(std::uint32_t v, std::uint32_t size) { return std::min(size, v + (v & 1)); }

bool overlap(const BlockRect& a, const BlockRect& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

BlockRect bounds(const BlockRect& a, const BlockRect& b) {
  const std::uint32_t x = std::min(a.x, b.x);
  const std::uint32_t y = std::min(a.y, b.y);
  return {x, y, std::max(a.x + a.width, b.x + b.width) - x, std::max(a.y + a.height, b.y + b.height) - y};
}

// The part of the output an image laid over the picture can show in; none when it shows nowhere.
std::optional<BlockRect> part_of(const Image& top, const Rect& extent, std::uint32_t width, std::uint32_t height) {
  const Rect& e = top.extent();
  if (is_empty(e) || std::isnan(e.x) || std::isnan(e.y) || std::isnan(e.width) || std::isnan(e.height))
    return std::nullopt;
  Rect shown = standardized(e);
  if (is_infinite(e)) shown = extent;
  // Columns count from the output's left edge; plane rows from its top, where engine space rises.
  const auto [x0, x1] = texels_reached(shown.x - extent.x, shown.x + shown.width - extent.x, width);
  const double top_edge = extent.y + extent.height;
  const auto [y0, y1] = texels_reached(top_edge - (shown.y + shown.height), top_edge - shown.y, height);
  if (x0 >= x1 || y0 >= y1) return std::nullopt;
  const std::uint32_t left = down_to_even(x0);
  const std::uint32_t top_row = down_to_even(y0);
  return BlockRect{left, top_row, up_to_even(x1, width) - left, up_to_even(y1, height) - top_row};
}

}  // namespace

double OverlaidPicture::drawn_share() const {
  const double all = double(width) * double(height);
  if (all <= 0) return 0;
  double drawn = 0;
  for (const BlockRect& part : parts) drawn += double(part.width) * double(part.height);
  return drawn / all;
}

std::optional<OverlaidPicture> overlaid_picture(const Image& image, const Rect& extent) {
  const auto [width, height] = output_size(extent);
  if (width == 0 || height == 0 || !std::isfinite(extent.x) || !std::isfinite(extent.y)) return std::nullopt;
  // The output's texels must be whole units of engine space for the parts to be whole texels of it.
  if (double(width) != extent.width || double(height) != extent.height) return std::nullopt;
  OverlaidPicture picture;
  picture.width = width;
  picture.height = height;
  const Image* at = &image;
  for (;;) {
    if (std::optional<PlainPicture> plain = plain_picture(*at, extent)) {
      picture.base = std::move(*plain);
      break;
    }
    const auto* over = at->as<Node::Over>();
    if (over == nullptr) return std::nullopt;
    picture.over.push_back(over->top);
    at = &over->bottom;
  }

  for (const Image& top : picture.over) {
    std::optional<BlockRect> part = part_of(top, extent, width, height);
    if (!part) continue;
    // Merged with every part it meets, until it meets none; what it swallows may meet others.
    for (bool merged = true; merged;) {
      merged = false;
      for (auto it = picture.parts.begin(); it != picture.parts.end(); ++it) {
        if (!overlap(*it, *part)) continue;
        *part = bounds(*it, *part);
        picture.parts.erase(it);
        merged = true;
        break;
      }
    }
    picture.parts.push_back(*part);
  }
  if (picture.parts.empty()) return std::nullopt;
  return picture;
}

Rect part_extent(const Rect& extent, const OverlaidPicture& picture, const BlockRect& part) {
  const double below = double(picture.height) - double(part.y) - double(part.height);
  return Rect{extent.x + part.x, extent.y + below, double(part.width), double(part.height)};
}

Image laid_over(const OverlaidPicture& picture, const Image& under) {
  Image frame = under;
  for (auto top = picture.over.rbegin(); top != picture.over.rend(); ++top) frame = top->composited_over(frame);
  return frame;
}

}  // namespace corvelin::image
