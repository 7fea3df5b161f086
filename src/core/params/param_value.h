#pragma once
// One parameter value of an effect, a graphic or a keyframe: a number, a switch, a text, a point or a
// colour. Two values are equal only when they hold the same case with equal payloads.

#include <string>
#include <variant>

#include "core/colour/rgba.h"
#include "core/geometry/point.h"
#include "core/json/json_codec.h"

namespace corvelin {

struct ParamValue {
  // The cases in their fixed order: Number, Bool, String, Point, Color.
  using Value = std::variant<double, bool, std::string, Point, RGBA>;
  enum class Kind { Number, Bool, String, Point, Color };

  Value value;

  // Named makers: a bare variant would turn a string literal into a bool.
  static ParamValue number(double v) { return ParamValue{Value(std::in_place_index<0>, v)}; }
  static ParamValue boolean(bool v) { return ParamValue{Value(std::in_place_index<1>, v)}; }
  static ParamValue string(std::string v) { return ParamValue{Value(std::in_place_index<2>, std::move(v))}; }
  static ParamValue point(Point v) { return ParamValue{Value(std::in_place_index<3>, v)}; }
  static ParamValue color(RGBA v) { return ParamValue{Value(std::in_place_index<4>, v)}; }

  Kind kind() const { return static_cast<Kind>(value.index()); }
  const double* as_number() const { return std::get_if<0>(&value); }
  const bool* as_bool() const { return std::get_if<1>(&value); }
  const std::string* as_string() const { return std::get_if<2>(&value); }
  const Point* as_point() const { return std::get_if<3>(&value); }
  const RGBA* as_color() const { return std::get_if<4>(&value); }

  friend bool operator==(const ParamValue&, const ParamValue&) = default;
};

// Read from any JSON value, trying in turn: true/false (Bool), a number (Number), a text (String), an
// object that reads as a colour (Color), an object with numbers "x" and "y" (Point); anything else fails
// "Unsupported parameter value". Written as a number, bool, text, point object or full colour object.
template <>
struct JsonCodec<ParamValue> {
  static Result<ParamValue, DecodeError> read(const Json& j);
  static Json write(const ParamValue& v);
};

}  // namespace corvelin
