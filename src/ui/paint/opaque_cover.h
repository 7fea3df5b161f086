#pragma once
// Where part of a tree is sure to paint opaque colour once it paints: a few rectangles in logical pixels.
// Each edge is kept exactly as the box it came from has it, so snapped to device pixels a rectangle falls
// on pixels that box's fill writes. The cover only ever errs small: a rectangle that does not fit is dropped
// or cut, never widened. A box painted beneath such a cover can leave its own fill out there, since what the
// cover paints later hides it (ui/paint/box_decorations.h).

#include <array>
#include <cstdint>
#include <span>

#include "ui/paint/pixel_target.h"
#include "ui/style/geometry.h"

namespace corvelin::ui {

struct CoverRect {
  float x0 = 0;
  float y0 = 0;
  float x1 = 0;
  float y1 = 0;

  // The box's own edges, its right and bottom worked out as the painter works them out.
  static CoverRect of(const Bounds& bounds) {
    return {bounds.origin.x, bounds.origin.y, bounds.right(), bounds.bottom()};
  }
  // Empty too when an edge is not a finite number.
  bool empty() const;
  // The device pixels it falls on at the scale, each edge snapped as a quad's is.
  PixelRect pixels(float scale) const;

  friend bool operator==(const CoverRect&, const CoverRect&) = default;
};

class OpaqueCover {
 public:
  static constexpr std::size_t kCapacity = 4;

  bool empty() const { return count_ == 0; }
  std::span<const CoverRect> rects() const { return {rects_.data(), count_}; }

  // Joins a rectangle: one touching another along a whole side merges with it; when there is no room
  // left, the smallest rectangle goes.
  void add(CoverRect rect);
  // Joins a box its opaque fill paints: all of it when its corners are square, else the cross clear of
  // its rounded corners, each corner's square widened by a margin the arc's anti-aliased edge cannot
  // reach past once snapped to device pixels (at scales from one half up).
  void add_box(CoverRect box, const Corners<float>& radii);
  void add(const OpaqueCover& other);
  // Keeps only what lies within `rect`.
  void clip(const CoverRect& rect);
  // Keeps only what lies within a box clear of its rounded corners: the cross `add_box` would join.
  void clip(const CoverRect& box, const Corners<float>& radii);
  void clear() { count_ = 0; }

 private:
  std::array<CoverRect, kCapacity> rects_{};
  std::uint8_t count_ = 0;
};

// The device pixels of `area` that the cover does not reach at the scale, as disjoint rectangles. When that
// would take more than the room there is, the one piece is `area` itself.
struct Uncovered {
  static constexpr int kCapacity = 16;
  std::array<PixelRect, kCapacity> pieces{};
  int count = 0;

  std::span<const PixelRect> rects() const { return {pieces.data(), static_cast<std::size_t>(count)}; }
};
Uncovered uncovered(const PixelRect& area, const OpaqueCover& cover, float scale);
// The same for holes already in device pixels.
Uncovered uncovered(const PixelRect& area, std::span<const PixelRect> holes);

}  // namespace corvelin::ui
