#pragma once
// The system's colour: red, green, blue and opacity, 0 to 1 each; values outside are carried as given.

#include <optional>
#include <string>
#include <string_view>

#include "core/json/json_codec.h"

namespace corvelin {

struct RGBA {
  double r = 0;
  double g = 0;
  double b = 0;
  double a = 1;

  // "RRGGBB" (opaque) or "RRGGBBAA", hex digits in either case, one "#" in front allowed, white space
  // around ignored; anything else gives none.
  static std::optional<RGBA> from_hex(std::string_view text);

  // "#RRGGBB" in upper-case digits, alpha left out. Each channel is clamped to 0 to 1 (NaN and the
  // infinities count as 0) and scaled to 0 to 255, halves away from zero.
  std::string hex() const;

  friend bool operator==(const RGBA&, const RGBA&) = default;
};

// As JSON: {"a": number, "b": number, "g": number, "r": number}; "r", "g", "b" required, "a" 1 when
// missing or null; all four always written.
template <>
struct JsonCodec<RGBA> {
  static Result<RGBA, DecodeError> read(const Json& j);
  static Json write(const RGBA& c);
};

}  // namespace corvelin
