#pragma once
// The two highlight settings of a clip's picture: a soft glow under a title or graphic, and a spotlight
// that darkens the room around the person. Each has a check that names the first value out of range in a
// sentence for the user; reading keeps such values so that the check can report them.

#include <optional>
#include <string>

#include "core/json/json_codec.h"

namespace corvelin {

struct Glow {
  std::string color = "{brand.accent}";  // "#RRGGBB" or a kit reference such as "{brand.accent}"
  double strength = 60;
  double size = 24;  // px on a 1080-pixel canvas

  static Glow defaults() { return Glow{}; }

  // The token name of a kit-reference colour: "brand.accent" for "{brand.accent}"; none otherwise.
  std::optional<std::string> token() const;
  // Strength, then size, then colour; none when all three are good.
  std::optional<std::string> problem() const;

  friend bool operator==(const Glow&, const Glow&) = default;
};

struct Spotlight {
  double amount = 55;
  double softness = 24;
  double blur = 0;

  // Amount, then softness, then blur; none when all three are good.
  std::optional<std::string> problem() const;

  friend bool operator==(const Spotlight&, const Spotlight&) = default;
};

// As JSON: every key defaulted (missing or null gives the default above) and always written.
template <>
struct JsonCodec<Glow> {
  static Result<Glow, DecodeError> read(const Json& j);
  static Json write(const Glow& g);
};

template <>
struct JsonCodec<Spotlight> {
  static Result<Spotlight, DecodeError> read(const Json& j);
  static Json write(const Spotlight& s);
};

}  // namespace corvelin
