#pragma once
// The geometry of the image engine: rectangles in its space (origin bottom-left, y up) and affine maps.
//
// A rectangle may have a negative size until it is standardised. Two values are special and recognised
// by exact tests, never by tolerance: the null rectangle (any rectangle whose x or y is infinite counts
// as null; operations that produce nothing produce exactly kNullRect) and the infinite rectangle, whose
// far edges stay finite so that origin + size never overflows. An affine map sends (x, y) to
// (a x + c y + tx, b x + d y + ty); maps compose as row vectors, "first t1, then t2" being t1 · t2.

#include <limits>

#include "core/geometry/rect.h"

namespace corvelin::image {

inline constexpr Rect kNullRect{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(), 0, 0};
inline constexpr Rect kInfiniteRect{-std::numeric_limits<double>::max() / 2, -std::numeric_limits<double>::max() / 2,
                                    std::numeric_limits<double>::max(), std::numeric_limits<double>::max()};

struct Affine {
  double a = 1;
  double b = 0;
  double c = 0;
  double d = 1;
  double tx = 0;
  double ty = 0;

  friend bool operator==(const Affine&, const Affine&) = default;
};

bool is_null(const Rect& r);      // x or y is infinite (of either sign); NaN is not infinite
bool is_infinite(const Rect& r);  // exactly kInfiniteRect
bool is_empty(const Rect& r);     // null, or a zero width or height
bool is_finite(const Rect& r);    // neither null nor infinite

// The left and low edges whatever the sign of the size; +infinity for a null rectangle.
double min_x(const Rect& r);
double min_y(const Rect& r);

// Negative sizes flipped into positive ones; a null rectangle becomes kNullRect.
Rect standardized(const Rect& r);

// The common area; rectangles that only touch give a zero-size rectangle where they touch, disjoint ones
// give null.
Rect intersection(const Rect& a, const Rect& b);

// The bounds of both; an empty but not null rectangle widens them like any other.
Rect union_of(const Rect& a, const Rect& b);

// The bounding box of the rectangle under t. Null and infinite rectangles come back as given.
Rect applying(const Rect& r, const Affine& t);

// Shrunk by dx on the left and right and dy on the low and high sides (grown by negative insets); null
// when a side would become negative.
Rect inset_by(const Rect& r, double dx, double dy);

// The smallest rectangle of whole numbers that holds r.
Rect integral(const Rect& r);

bool is_identity(const Affine& t);  // exact: -0 counts as 0
double determinant(const Affine& t);

// First `first`, then `then`.
Affine concatenated(const Affine& first, const Affine& then);

// The inverse map; a map whose determinant is zero, infinite or NaN comes back unchanged.
Affine inverted(const Affine& t);

// Grown by dx on the left and right and dy on the low and high sides when r is finite with a non-zero
// width and height, else r unchanged. A margin too big to keep the edges finite gives the infinite
// rectangle, so that a huge blur never reads as null.
Rect grow(const Rect& r, double dx, double dy);

// The extent covering both: infinite if either is; null and zero-area rectangles count as absent.
Rect unite(const Rect& a, const Rect& b);

// intersection(), except that the infinite rectangle leaves the other operand exactly as it is.
Rect intersect(const Rect& a, const Rect& b);

// An extent snapped outwards to whole pixels, edges within 0.002 of a whole number counting as on it, a
// non-empty area never snapping to less than one pixel. Null and infinite extents come back as given;
// NaN edges give null and edges beyond the range of doubles give the infinite rectangle, so a nonsense
// crop or transform ends in an empty or an unbounded picture rather than in NaN bounds.
Rect snapped(const Rect& r);

}  // namespace corvelin::image
