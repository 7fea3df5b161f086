/*
 * Computes with rectangles and affine maps in doubles, keeping no state. Null and infinite
 * rectangles are mostly dealt with before any arithmetic, which could turn their edges into NaN or
 * overflow. The plain operations standardise their operands and work on corners; grow, unite,
 * intersect and snapped add the engine's own rules for empty and unbounded extents on top of them.
 */
#include "media/image/geometry.h"

#include <algorithm>
#include <cmath>

namespace corvelin::image {
namespace {

// Plain comparisons in a fixed order, so that a NaN operand is taken or passed over the same way every
// time: the left operand wins only when the comparison holds.
double greater_of(double self, double other) { return self > other ? self : other; }
// With a NaN on either side the right operand is given: lesser_of(NaN, 1) is 1, but lesser_of(1,
// NaN) is NaN.
double lesser_of(double self, double other) { return self < other ? self : other; }

// Looks at the numbers alone, unlike is_finite: kInfiniteRect passes and a NaN fails.
bool all_finite(const Rect& r) {
  return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height);
}

struct Corners {
  double x0, y0, x1, y1;
};

// The origin and the far corner of two rectangles, standardised, each chosen from the pair by `origin`
// and `far`.
template <class Origin, class Far>
Corners corners_of_both(const Rect& a, const Rect& b, Origin origin, Far far) {
  const Rect s = standardized(a);
  const Rect o = standardized(b);
  return {origin(s.x, o.x), origin(s.y, o.y), far(s.x + s.width, o.x + o.width), far(s.y + s.height, o.y + o.height)};
}

}  // namespace

bool is_null(const Rect& r) { return std::isinf(r.x) || std::isinf(r.y); }

bool is_infinite(const Rect& r) {
  return r.x == kInfiniteRect.x && r.y == kInfiniteRect.y && r.width == kInfiniteRect.width &&
         r.height == kInfiniteRect.height;
}

bool is_empty(const Rect& r) { return is_null(r) || r.width == 0 || r.height == 0; }

bool is_finite(const Rect& r) { return !is_null(r) && !is_infinite(r); }

double min_x(const Rect& r) {
  if (is_null(r)) return std::numeric_limits<double>::infinity();
  return r.width < 0 ? r.x + r.width : r.x;
}

double min_y(const Rect& r) {
  if (is_null(r)) return std::numeric_limits<double>::infinity();
  return r.height < 0 ? r.y + r.height : r.y;
}

Rect standardized(const Rect& r) {
  if (is_null(r)) return kNullRect;
  Rect s = r;
  if (s.width < 0) {
    // The origin moves while the width is still negative: x 5 with width -2 becomes x 3 with width
    // 2.
    s.x += s.width;
    s.width = -s.width;
  }
  if (s.height < 0) {
    s.y += s.height;
    s.height = -s.height;
  }
  return s;
}

Rect intersection(const Rect& a, const Rect& b) {
  if (is_null(a) || is_null(b)) return kNullRect;
  // The greater origin and the lesser far corner bound the common area: {0, 0, 10, 10} and {5, 5,
  // 10, 10} give corners (5, 5) and (10, 10).
  const auto [x0, y0, x1, y1] = corners_of_both(a, b, greater_of, lesser_of);
  if (x0 > x1 || y0 > y1) return kNullRect;
  return {x0, y0, x1 - x0, y1 - y0};
}

Rect union_of(const Rect& a, const Rect& b) {
  if (is_null(a)) return standardized(b);
  if (is_null(b)) return standardized(a);
  const auto [x0, y0, x1, y1] = corners_of_both(a, b, lesser_of, greater_of);
  return {x0, y0, x1 - x0, y1 - y0};
}

Rect applying(const Rect& r, const Affine& t) {
  if (is_null(r) || is_infinite(r)) return r;
  const Rect s = standardized(r);
  // Returning early keeps the size exact; far edge minus origin could round.
  if (is_identity(t)) return s;
  const double xs[2] = {s.x, s.x + s.width};
  const double ys[2] = {s.y, s.y + s.height};
  double lo_x = 0, lo_y = 0, hi_x = 0, hi_y = 0;
  // The first corner seeds the bounds. Starting from 0 would pull the origin into each box.
  bool first = true;
  for (const double y : ys) {
    for (const double x : xs) {
      const double px = t.a * x + t.c * y + t.tx;
      const double py = t.b * x + t.d * y + t.ty;
      if (first) {
        lo_x = hi_x = px;
        lo_y = hi_y = py;
        first = false;
        continue;
      }
      lo_x = lesser_of(lo_x, px);
      lo_y = lesser_of(lo_y, py);
      hi_x = greater_of(hi_x, px);
      hi_y = greater_of(hi_y, py);
    }
  }
  return {lo_x, lo_y, hi_x - lo_x, hi_y - lo_y};
}

Rect inset_by(const Rect& r, double dx, double dy) {
  if (is_null(r)) return kNullRect;
  // Works from the size without its sign and from the low edges: {5, 0, -5, 4} inset by 1 and 1
  // gives {1, 1, 3, 2}.
  const double w = std::fabs(r.width) - 2 * dx;
  const double h = std::fabs(r.height) - 2 * dy;
  if (w < 0 || h < 0) return kNullRect;
  return {min_x(r) + dx, min_y(r) + dy, w, h};
}

Rect integral(const Rect& r) {
  if (is_null(r)) return kNullRect;
  const double x = std::floor(min_x(r));
  const double y = std::floor(min_y(r));
  // The far edge is rounded, not the width: from 0.75 with width 0.5 the far edge 1.25 goes up to
  // 2, giving width 2 where rounding the width would give 1.
  return {x, y, std::ceil(min_x(r) + std::fabs(r.width)) - x, std::ceil(min_y(r) + std::fabs(r.height)) - y};
}

bool is_identity(const Affine& t) { return t.a == 1 && t.b == 0 && t.c == 0 && t.d == 1 && t.tx == 0 && t.ty == 0; }

double determinant(const Affine& t) { return t.a * t.d - t.b * t.c; }

Affine concatenated(const Affine& first, const Affine& then) {
  const Affine& p = first;
  const Affine& q = then;
  // The first map's translation goes through the second's linear part: a shift by 3 then a scale
  // by 2 gives tx 6, the other order 3.
  return {p.a * q.a + p.b * q.c, p.a * q.b + p.b * q.d,          p.c * q.a + p.d * q.c,
          p.c * q.b + p.d * q.d, p.tx * q.a + p.ty * q.c + q.tx, p.tx * q.b + p.ty * q.d + q.ty};
}

Affine inverted(const Affine& t) {
  const double det = determinant(t);
  if (det == 0 || !std::isfinite(det)) return t;
  Affine i;
  i.a = t.d / det;
  i.b = -t.b / det;
  i.c = -t.c / det;
  i.d = t.a / det;
  // Uses the inverted linear part, so it must follow the four lines above. With a 2 and tx 6, i.a
  // is 0.5 and i.tx is -3.
  i.tx = -(i.a * t.tx + i.c * t.ty);
  i.ty = -(i.b * t.tx + i.d * t.ty);
  return i;
}

Rect grow(const Rect& r, double dx, double dy) {
  if (!is_finite(r) || r.width == 0 || r.height == 0) return r;
  const Rect g{r.x - dx, r.y - dy, r.width + 2 * dx, r.height + 2 * dy};
  return all_finite(g) ? g : kInfiniteRect;
}

Rect unite(const Rect& a, const Rect& b) {
  // Tested before emptiness, so infinite with null is infinite.
  if (is_infinite(a) || is_infinite(b)) return kInfiniteRect;
  const bool a_absent = is_empty(a);
  const bool b_absent = is_empty(b);
  if (a_absent && b_absent) return kNullRect;
  if (a_absent) return b;
  if (b_absent) return a;
  return union_of(a, b);
}

Rect intersect(const Rect& a, const Rect& b) {
  if (is_infinite(a)) return b;
  if (is_infinite(b)) return a;
  return intersection(a, b);
}

Rect snapped(const Rect& r) {
  if (is_null(r) || is_infinite(r)) return r;
  constexpr double kTolerance = 0.002;
  // The low edge is nudged up before rounding down and the far edge down before rounding up:
  // 9.9985 gives 10, but -0.003 gives -1.
  const double x = std::floor(r.x + kTolerance);
  const double y = std::floor(r.y + kTolerance);
  const double far_x = std::ceil(r.x + r.width - kTolerance);
  const double far_y = std::ceil(r.y + r.height - kTolerance);
  // Must come before the finiteness test below, which would turn a NaN into the infinite
  // rectangle.
  if (std::isnan(x) || std::isnan(y) || std::isnan(far_x) || std::isnan(far_y)) return kNullRect;
  // A far edge that rounds onto the origin is moved one pixel on: from 4 with width 0.001 both
  // edges give 4, and the width becomes 1.
  const Rect s{x, y, std::max(far_x, x + 1) - x, std::max(far_y, y + 1) - y};
  return all_finite(s) ? s : kInfiniteRect;
}

}  // namespace corvelin::image
