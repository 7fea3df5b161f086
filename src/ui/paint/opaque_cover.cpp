#include "ui/paint/opaque_cover.h"

#include <algorithm>
#include <cmath>

#include "ui/paint/painter.h"

namespace corvelin::ui {
namespace {

bool within(const CoverRect& inner, const CoverRect& outer) {
  return inner.x0 >= outer.x0 && inner.y0 >= outer.y0 && inner.x1 <= outer.x1 && inner.y1 <= outer.y1;
}

// Two rectangles whose union is a rectangle: the same span across one axis, touching or overlapping
// along the other.
bool joinable(const CoverRect& a, const CoverRect& b) {
  if (a.x0 == b.x0 && a.x1 == b.x1) return a.y0 <= b.y1 && b.y0 <= a.y1;
  if (a.y0 == b.y0 && a.y1 == b.y1) return a.x0 <= b.x1 && b.x0 <= a.x1;
  return false;
}

double area(const CoverRect& r) { return (static_cast<double>(r.x1) - r.x0) * (static_cast<double>(r.y1) - r.y0); }

// What a rounded box's fill is sure to cover: a column clear of its corners' squares and a row clear of
// them, each corner's square widened by a margin the arc's anti-aliased edge cannot reach past once
// snapped to device pixels (at scales from one half up). Not rounded: the box itself.
struct RoundedCross {
  bool rounded = false;
  CoverRect tall;
  CoverRect wide;
};

RoundedCross rounded_cross(const CoverRect& box, const Corners<float>& radii) {
  // A radius is drawn at most half the shorter side (a pill's ends), and after snapping its arc can end
  // up to a device pixel further in than the unsnapped box says.
  constexpr float kArcMargin = 2;
  const float half = std::min(box.x1 - box.x0, box.y1 - box.y0) / 2;
  const auto clear = [half](float r) { return r > 0 ? std::min(r, half) + kArcMargin : 0.0f; };  // NaN: square
  const float top_left = clear(radii.top_left);
  const float top_right = clear(radii.top_right);
  const float bottom_right = clear(radii.bottom_right);
  const float bottom_left = clear(radii.bottom_left);
  if (top_left == 0 && top_right == 0 && bottom_right == 0 && bottom_left == 0) return {false, box, box};
  return {true,
          {box.x0 + std::max(top_left, bottom_left), box.y0, box.x1 - std::max(top_right, bottom_right), box.y1},
          {box.x0, box.y0 + std::max(top_left, top_right), box.x1, box.y1 - std::max(bottom_left, bottom_right)}};
}

}  // namespace

bool CoverRect::empty() const {
  if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) return true;
  return !(x0 < x1) || !(y0 < y1);
}

PixelRect CoverRect::pixels(float scale) const {
  return {snap_edge(x0, scale), snap_edge(y0, scale), snap_edge(x1, scale), snap_edge(y1, scale)};
}

void OpaqueCover::add(CoverRect rect) {
  if (rect.empty()) return;
  for (bool joined = true; joined;) {
    joined = false;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < count_; ++i) {
      const CoverRect& r = rects_[i];
      if (within(rect, r)) {
        // Already covered: what was dropped or joined so far lies within `r` too.
        for (std::size_t j = i; j < count_; ++j) rects_[kept++] = rects_[j];
        count_ = static_cast<std::uint8_t>(kept);
        return;
      }
      if (within(r, rect)) continue;
      if (joinable(r, rect)) {
        rect = {std::min(r.x0, rect.x0), std::min(r.y0, rect.y0), std::max(r.x1, rect.x1), std::max(r.y1, rect.y1)};
        joined = true;
        continue;
      }
      rects_[kept++] = r;
    }
    count_ = static_cast<std::uint8_t>(kept);
  }
  if (count_ < kCapacity) {
    rects_[count_++] = rect;
    return;
  }
  const auto smallest =
      std::min_element(rects_.begin(), rects_.end(), [](const auto& a, const auto& b) { return area(a) < area(b); });
  if (area(*smallest) < area(rect)) *smallest = rect;
}

void OpaqueCover::add_box(CoverRect box, const Corners<float>& radii) {
  if (box.empty()) return;
  const RoundedCross cross = rounded_cross(box, radii);
  if (!cross.rounded) return add(box);
  add(cross.tall);
  add(cross.wide);
}

void OpaqueCover::add(const OpaqueCover& other) {
  for (const CoverRect& r : other.rects()) add(r);
}

void OpaqueCover::clip(const CoverRect& to) {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < count_; ++i) {
    const CoverRect& r = rects_[i];
    const CoverRect cut{std::max(r.x0, to.x0), std::max(r.y0, to.y0), std::min(r.x1, to.x1), std::min(r.y1, to.y1)};
    if (!cut.empty()) rects_[kept++] = cut;
  }
  count_ = static_cast<std::uint8_t>(kept);
}

void OpaqueCover::clip(const CoverRect& box, const Corners<float>& radii) {
  const RoundedCross cross = rounded_cross(box, radii);
  if (!cross.rounded) return clip(box);
  OpaqueCover across = *this;
  clip(cross.tall);
  across.clip(cross.wide);
  add(across);
}

Uncovered uncovered(const PixelRect& area, const OpaqueCover& cover, float scale) {
  std::array<PixelRect, OpaqueCover::kCapacity> holes{};
  std::size_t count = 0;
  for (const CoverRect& c : cover.rects()) holes[count++] = c.pixels(scale);
  return uncovered(area, std::span<const PixelRect>(holes.data(), count));
}

Uncovered uncovered(const PixelRect& area, std::span<const PixelRect> holes) {
  Uncovered out;
  if (area.empty()) return out;
  out.pieces[out.count++] = area;
  for (const PixelRect& hole : holes) {
    if (hole.intersect(area).empty()) continue;
    Uncovered next;
    const auto put = [&](const PixelRect& r) {
      if (r.empty()) return true;
      if (next.count == Uncovered::kCapacity) return false;
      next.pieces[next.count++] = r;
      return true;
    };
    bool fits = true;
    for (const PixelRect& p : out.rects()) {
      const PixelRect cut = p.intersect(hole);
      if (cut.empty()) {
        fits = fits && put(p);
        continue;
      }
      // What lies above and below the hole, then beside it.
      fits = fits && put({p.x0, p.y0, p.x1, cut.y0}) && put({p.x0, cut.y1, p.x1, p.y1}) &&
             put({p.x0, cut.y0, cut.x0, cut.y1}) && put({cut.x1, cut.y0, p.x1, cut.y1});
    }
    if (!fits) {
      Uncovered whole;
      whole.pieces[whole.count++] = area;
      return whole;
    }
    out = next;
    if (out.count == 0) return out;
  }
  return out;
}

}  // namespace corvelin::ui
