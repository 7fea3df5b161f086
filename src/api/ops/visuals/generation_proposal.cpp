/*
 * Words a generation proposal as one line of count, placement, time and optional length.
 */
#include "api/ops/visuals/generation_proposal.h"

#include <cmath>

#include <fmt/format.h>

namespace corvelin {

std::string GenerationProposal::summary() const {
  const bool video = kind == GenerationKind::video;
  const std::int64_t count = variations.value_or(video ? 2 : 4);
  const std::string made =
      count == 1 ? std::string(video ? "1 clip" : "1 image") : fmt::format("{} {}", count, video ? "clips" : "images");
  std::string length;
  if (duration) {
    const double seconds = duration->seconds();
    const double whole = std::round(seconds);
    // A length within a millisecond of a whole second drops its decimals: 3.9995 s reads "4 s",
    // while 2.46 s reads "2.5 s". No duration leaves the length out.
    length = std::abs(seconds - whole) <= 0.001 ? fmt::format(" for {} s", static_cast<std::int64_t>(whole))
                                                : fmt::format(" for {:.1f} s", seconds);
  }
  return fmt::format("{} {} at {}{}", made, as == GenerationPlacement::background ? "as a background" : "as B-roll",
                     display_text(at), length);
}

}  // namespace corvelin
