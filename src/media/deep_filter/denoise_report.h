#pragma once
// What a denoise render tells about itself in "denoise.json" beside the denoised voice: how loud the source was,
// how far its voice stands above the noise floor, how much of the voice survived, and above all the automatic
// strength those measures call for, which the render uses when a clip asks for the automatic amount.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/json/json_codec.h"

namespace corvelin {

struct DenoiseReport {
  // The model every report of this build names.
  static constexpr std::string_view kModel = "dfn3-0.5.6-port1";

  std::string model{kModel};
  std::optional<double> lufs;                 // the source's integrated loudness, when it is a finite number
  double pre_gain_db = 0;                     // gain applied before denoising
  std::optional<double> floor_dbfs;           // the noise floor, when the source had a whole 50 ms window
  std::optional<double> voice_over_floor_db;  // how far the voice stands above the floor, when measurable
  std::optional<double> voice_kept_db;        // the voice's energy change through denoising (0 = all kept)
  double auto_amount = 0;                     // the automatic denoise amount, 0 to 1
  double seconds = 0;                         // length of the rendered sound
  double took = 0;                            // wall-clock seconds the render took

  // The report in the folder's "denoise.json"; none when the file is missing, not JSON or lacks "model" or
  // "autoAmount".
  static std::optional<DenoiseReport> read(const std::filesystem::path& folder);

  friend bool operator==(const DenoiseReport&, const DenoiseReport&) = default;
};

// The report's JSON object: "model" and "autoAmount" are required, the optional measures are written only when
// present and the other numbers read 0 when absent.
template <>
struct JsonCodec<DenoiseReport> {
  static Result<DenoiseReport, DecodeError> read(const Json& j);
  static Json write(const DenoiseReport& report);
};

}  // namespace corvelin
