#pragma once
// A clip's placement in one alternate output format (a portrait cut, say): what replaces the clip's own
// transform, crop and cut-out switch there, and whether the clip shows at all.

#include <optional>

#include "core/geometry/transform.h"
#include "core/json/json_codec.h"

namespace corvelin {

struct FormatOverride {
  std::optional<Transform> transform;  // absent keeps the clip's own
  std::optional<Crop> crop;            // absent keeps the clip's own
  bool hidden = false;                 // no picture in that format
  // Switches the clip's cut-out on or off in that format only (a clip without a cut-out stays without
  // one); absent keeps the clip's own switch. Three-state: read it through flag_or.
  std::optional<bool> cutout;

  friend bool operator==(const FormatOverride&, const FormatOverride&) = default;
};

// As JSON: "transform", "crop" and "cutout" optional and written only when present (a false "cutout"
// included); "hidden" false when missing or null, always written.
template <>
struct JsonCodec<FormatOverride> {
  static Result<FormatOverride, DecodeError> read(const Json& j);
  static Json write(const FormatOverride& f);
};

}  // namespace corvelin
