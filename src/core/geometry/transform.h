#pragma once
// Where a picture sits on the canvas (Transform) and how much of its source is hidden at each edge (Crop).

#include "core/geometry/point.h"
#include "core/json/json_codec.h"

namespace corvelin {

struct Transform {
  Point position{0.5, 0.5};  // canvas units: (0, 0) top left, (1, 1) bottom right
  double scale = 1;          // 1 fits the canvas
  double rotation = 0;       // degrees clockwise

  // Centred, fitting the canvas, upright.
  static Transform defaults() { return Transform{}; }

  friend bool operator==(const Transform&, const Transform&) = default;
};

struct Crop {
  // Fractions of the source hidden at each edge.
  double left = 0;
  double top = 0;
  double right = 0;
  double bottom = 0;

  // Nothing hidden.
  static Crop defaults() { return Crop{}; }

  friend bool operator==(const Crop&, const Crop&) = default;
};

// As JSON: "position" (a point, both coordinates required), "scale", "rotation"; each defaulted (missing
// or null gives the value above) and always written. Any finite number is accepted.
template <>
struct JsonCodec<Transform> {
  static Result<Transform, DecodeError> read(const Json& j);
  static Json write(const Transform& t);
};

// As JSON: "left", "top", "right", "bottom"; each 0 when missing or null, always written.
template <>
struct JsonCodec<Crop> {
  static Result<Crop, DecodeError> read(const Json& j);
  static Json write(const Crop& c);
};

}  // namespace corvelin
