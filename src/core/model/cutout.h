#pragma once
// The person cut-out of a camera picture: the person (and, if wanted, what they hold) kept, the room left
// out, with masks that repair the matte where the separation goes wrong.

#include <array>
#include <string_view>
#include <vector>

#include "core/geometry/rect.h"
#include "core/json/enum_words.h"
#include "core/json/json_codec.h"

namespace corvelin {

enum class CutoutMode { person, personAndProps };

template <>
struct EnumWords<CutoutMode> {
  static constexpr std::string_view type_name = "CutoutMode";
  static constexpr std::array words = {
      EnumWord<CutoutMode>{CutoutMode::person, "person"},
      EnumWord<CutoutMode>{CutoutMode::personAndProps, "personAndProps"},
  };
};

enum class MaskShape { rectangle, roundedRectangle, ellipse };

template <>
struct EnumWords<MaskShape> {
  static constexpr std::string_view type_name = "MaskShape";
  static constexpr std::array words = {
      EnumWord<MaskShape>{MaskShape::rectangle, "rectangle"},
      EnumWord<MaskShape>{MaskShape::roundedRectangle, "roundedRectangle"},
      EnumWord<MaskShape>{MaskShape::ellipse, "ellipse"},
  };
};

enum class MaskMode { include, exclude };

template <>
struct EnumWords<MaskMode> {
  static constexpr std::string_view type_name = "MaskMode";
  static constexpr std::array words = {
      EnumWord<MaskMode>{MaskMode::include, "include"},
      EnumWord<MaskMode>{MaskMode::exclude, "exclude"},
  };
};

// A repair mask: its area is added to the matte (include) or taken out of it (exclude).
struct Mask {
  MaskShape shape = MaskShape::rectangle;
  MaskMode mode = MaskMode::include;
  Rect rect;  // source units, 0 to 1 from the top left
  double cornerRadius = 0;
  double feather = 0;

  friend bool operator==(const Mask&, const Mask&) = default;
};

struct Cutout {
  bool enabled = true;
  CutoutMode mode = CutoutMode::personAndProps;
  double edgeFeather = 2;  // softness of the cut edge
  double choke = 0;        // how far the edge is pulled in
  std::vector<Mask> repairMasks;

  friend bool operator==(const Cutout&, const Cutout&) = default;
};

// As JSON: "shape", "mode", "cornerRadius" and "feather" defaulted (missing or null gives the values
// above), "rect" required; all five always written.
template <>
struct JsonCodec<Mask> {
  static Result<Mask, DecodeError> read(const Json& j);
  static Json write(const Mask& m);
};

// As JSON: every key defaulted from the default cut-out (so a partial object is completed with the same
// values an empty one gets) and always written, "repairMasks" also when empty.
template <>
struct JsonCodec<Cutout> {
  static Result<Cutout, DecodeError> read(const Json& j);
  static Json write(const Cutout& c);
};

}  // namespace corvelin
