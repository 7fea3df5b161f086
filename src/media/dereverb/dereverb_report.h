#pragma once
// What a de-reverb render tells about itself in "dereverb.json" beside the de-reverbed voice: above all the
// automatic amount the room's decay calls for, which the render uses when a clip asks for the automatic amount.

#include <filesystem>
#include <optional>

namespace corvelin {

struct DereverbReport {
  double auto_amount = 0;  // the automatic de-reverb amount, 0 to 1

  // The report in the folder's "dereverb.json". De-reverb renders are not in this build yet, so no folder holds
  // one and this gives none.
  static std::optional<DereverbReport> read(const std::filesystem::path& folder);

  friend bool operator==(const DereverbReport&, const DereverbReport&) = default;
};

}  // namespace corvelin
