#pragma once
// A point: x and y. The record holding it says its units (a clip's position is in canvas units).

#include "core/json/json_codec.h"

namespace corvelin {

struct Point {
  double x = 0;
  double y = 0;

  friend bool operator==(const Point&, const Point&) = default;
};

// As JSON: {"x": number, "y": number}, both required and always written.
template <>
struct JsonCodec<Point> {
  static Result<Point, DecodeError> read(const Json& j);
  static Json write(const Point& p);
};

}  // namespace corvelin
