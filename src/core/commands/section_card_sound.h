#pragma once
// A sound laid with each new section card: a sound file of the project, its gain and its shift.

#include <optional>
#include <string>

#include "core/json/json_codec.h"
#include "core/time/time.h"

namespace corvelin {

struct SectionCardSound {
  std::string mediaID{};
  // The sound clip's gain in dB; absent means -15 dB.
  std::optional<double> gainDB{};
  // Shift from the card's start (sound in) or from the moment the first band starts to leave (sound
  // out); absent means 0.2 s for the sound in and 0 for the sound out.
  std::optional<Time> offset{};

  friend bool operator==(const SectionCardSound&, const SectionCardSound&) = default;
};

// As JSON: "mediaID" required text, "gainDB" optional number, "offset" optional seconds; the optional
// keys are written only when present.
template <>
struct JsonCodec<SectionCardSound> {
  static Result<SectionCardSound, DecodeError> read(const Json& j);
  static Json write(const SectionCardSound& sound);
};

}  // namespace corvelin
