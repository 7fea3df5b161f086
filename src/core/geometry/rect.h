#pragma once
// A rectangle: the corner nearest the origin and a size, x growing to the right and y downwards. The
// record holding it says its units (source fractions in a mask, pixels in a frame composer).

#include "core/json/json_codec.h"

namespace corvelin {

struct Rect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;

  friend bool operator==(const Rect&, const Rect&) = default;
};

// As JSON: {"height", "width", "x", "y"}, all four required numbers, always written.
template <>
struct JsonCodec<Rect> {
  static Result<Rect, DecodeError> read(const Json& j);
  static Json write(const Rect& r);
};

}  // namespace corvelin
