#pragma once
// Readable rectangles and maps in test failures (used by *_test.cpp files only).

#include <ostream>

#include "media/image/geometry.h"

namespace corvelin {

inline void PrintTo(const Rect& r, std::ostream* os) {
  *os << "(" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << ")";
}

namespace image {

inline void PrintTo(const Affine& t, std::ostream* os) {
  *os << "(" << t.a << ", " << t.b << ", " << t.c << ", " << t.d << ", " << t.tx << ", " << t.ty << ")";
}

}  // namespace image
}  // namespace corvelin
