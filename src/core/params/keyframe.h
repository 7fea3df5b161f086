#pragma once
// A parameter's value at a time from the clip's start, and how the value moves on to the next keyframe.

#include <array>

#include "core/json/enum_words.h"
#include "core/params/param_value.h"
#include "core/time/time.h"

namespace corvelin {

enum class Interpolation { linear, easeIn, easeOut, easeInOut, hold };

template <>
struct EnumWords<Interpolation> {
  static constexpr std::string_view type_name = "Interpolation";
  static constexpr std::array words = {
      EnumWord<Interpolation>{Interpolation::linear, "linear"},
      EnumWord<Interpolation>{Interpolation::easeIn, "easeIn"},
      EnumWord<Interpolation>{Interpolation::easeOut, "easeOut"},
      EnumWord<Interpolation>{Interpolation::easeInOut, "easeInOut"},
      EnumWord<Interpolation>{Interpolation::hold, "hold"},
  };
};

struct Keyframe {
  Time time;
  ParamValue value;
  Interpolation interpolation = Interpolation::easeInOut;

  friend bool operator==(const Keyframe&, const Keyframe&) = default;
};

// As JSON: "time" (seconds, required), "value" (parameter value, required; null fails as missing),
// "interpolation" (word, "easeInOut" when missing or null). All three always written.
template <>
struct JsonCodec<Keyframe> {
  static Result<Keyframe, DecodeError> read(const Json& j);
  static Json write(const Keyframe& k);
};

}  // namespace corvelin
