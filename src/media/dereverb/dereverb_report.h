#pragma once
// What a de-reverb render tells about itself in "dereverb.json" beside the de-reverbed voice: how long the room
// rings, how many decays that was measured from, and above all the automatic amount that decay calls for, which
// the render uses when a clip asks for the automatic amount.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/json/json_codec.h"

namespace corvelin {

struct DereverbReport {
  // The method every report of this build names.
  static constexpr std::string_view kPort = "wpe-port1";

  std::optional<double> decay_ms;  // the room's decay time, when it was measured
  std::string port{kPort};
  std::uint64_t decays = 0;  // decay estimates found
  double auto_amount = 0;    // the automatic de-reverb amount, 0 to 1
  double seconds = 0;        // sound processed
  double took = 0;           // wall-clock seconds the render took

  // The report in the folder's "dereverb.json"; none when the file is missing, unreadable, not JSON or not a
  // report.
  static std::optional<DereverbReport> read(const std::filesystem::path& folder);

  // What the sound panels and the engine say of the automatic amount: its name and the room's decay, or that
  // there was too little speech to measure the room.
  std::string auto_text() const;

  friend bool operator==(const DereverbReport&, const DereverbReport&) = default;
};

// The report's JSON object: "port" and "autoAmount" are required, "decayMS" is written only when measured, and
// "decays", "seconds" and "took" read 0 when absent.
template <>
struct JsonCodec<DereverbReport> {
  static Result<DereverbReport, DecodeError> read(const Json& j);
  static Json write(const DereverbReport& report);
};

}  // namespace corvelin
