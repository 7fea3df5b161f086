#pragma once
// What a denoise render tells about itself in "denoise.json" beside the denoised voice: above all the automatic
// strength its measures call for, which the render uses when a clip asks for the automatic amount.

#include <filesystem>
#include <optional>

namespace corvelin {

struct DenoiseReport {
  double autoAmount = 0;  // the automatic denoise amount, 0 to 1

  // The report in the folder's "denoise.json". Denoise renders are not in this build yet, so no folder holds one
  // and this gives none.
  static std::optional<DenoiseReport> read(const std::filesystem::path& folder);

  friend bool operator==(const DenoiseReport&, const DenoiseReport&) = default;
};

}  // namespace corvelin
