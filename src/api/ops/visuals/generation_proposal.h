#pragma once
// A proposal for a new generated picture or clip, as an agent hands it to the application's Create panel,
// where the person reviews, prices and starts it. The engine keeps no record of it.

#include <cstdint>
#include <optional>
#include <string>

#include "core/time/time.h"

namespace corvelin {

enum class GenerationKind { image, video };
// Where the result goes: in place of the room, or in front of the speaker.
enum class GenerationPlacement { background, broll };

struct GenerationProposal {
  std::optional<Time> duration;
  std::optional<std::int64_t> variations;
  std::string prompt;  // trimmed
  std::string author;
  std::optional<std::string> model;
  std::optional<std::string> reason;
  Time at;
  GenerationPlacement as = GenerationPlacement::broll;
  GenerationKind kind = GenerationKind::image;

  // "4 images as B-roll at 00:12.500 for 4 s": without variations a video makes 2 clips and an image 4.
  std::string summary() const;

  friend bool operator==(const GenerationProposal&, const GenerationProposal&) = default;
};

}  // namespace corvelin
