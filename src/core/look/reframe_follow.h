#pragma once
// How reframed output formats follow the pointer of a screen recording. Every field is optional; the
// renderer reads an absent one as smoothing 0.45 s, dead zone 0.28, following on and widening on.

#include <optional>
#include <string>

#include "core/json/json_codec.h"

namespace corvelin {

struct ReframeFollow {
  std::optional<double> smoothing;  // seconds, 0 to 1
  std::optional<double> deadZone;   // 0 to 0.9
  std::optional<bool> enabled;      // only an explicit false turns following off
  std::optional<bool> widens;       // comfort widening

  // The first problem, or none: the smoothing, then the dead zone out of range or not finite.
  std::optional<std::string> problem() const;

  friend bool operator==(const ReframeFollow&, const ReframeFollow&) = default;
};

// As JSON: "enabled", "smoothing", "deadZone", "widens", each optional (missing or null leaves it absent)
// and written only when present.
template <>
struct JsonCodec<ReframeFollow> {
  static Result<ReframeFollow, DecodeError> read(const Json& j);
  static Json write(const ReframeFollow& f);
};

}  // namespace corvelin
