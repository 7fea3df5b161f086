#pragma once
// What an export is asked for (codec, frame size rule, bit rates, loudness, output format, range, captions), the
// five built-in choices, and planning: turning a preset and a project's settings into the exact frame size, bit
// rate and loudness target of one export. Planning is pure: it reads the settings and touches nothing.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/json/enum_words.h"
#include "core/model/project.h"
#include "core/model/project_settings.h"
#include "core/result.h"
#include "core/time/time_range.h"

namespace corvelin::render {

// Everything above h264 is a ProRes codec.
enum class ExportCodec : std::uint8_t { hevc = 0, h264 = 1, prores = 2, prores422 = 3 };

constexpr bool is_prores(ExportCodec codec) { return codec > ExportCodec::h264; }

// "ProRes 422 HQ", "ProRes 422", or for HEVC and H.264 "{codec} at {rate} Mbps" with the rate to one decimal
// (none when whole): "H.264 at 20 Mbps", "H.264 at 2.5 Mbps".
std::string described(ExportCodec codec, std::uint64_t bit_rate);

struct ExportPlan;
struct ExportPlanError;

struct ExportPreset {
  std::string name;  // also decides the command-line name
  ExportCodec codec = ExportCodec::hevc;
  std::optional<std::int64_t> width;  // an explicit size, used only when both sides are given
  std::optional<std::int64_t> height;
  std::optional<std::int64_t> frame_height;  // the source's shorter side is scaled to this
  std::uint64_t bit_rate = 80'000'000;       // for a 16:9 frame of frame_height lines at up to 30 fps; 0 for ProRes
  std::uint64_t audio_bit_rate = 320'000;
  std::optional<std::string> output_format;        // none or "main": the canvas
  std::optional<double> loudness_target = -14.0;   // LUFS; none: the sound is not normalised
  std::optional<double> true_peak_ceiling = -1.0;  // dBTP
  std::optional<TimeRange> range;                  // none: the whole timeline
  std::optional<bool> captions;                    // false hides the "Captions" video tracks
  std::optional<bool> own_loudness;                // true: the preset's loudness wins over the project's
  std::optional<std::int64_t> channels;            // none: 2; 0: no sound at all

  // HEVC at 80 Mb/s, 320 kb/s sound, -14 LUFS under -1 dBTP, nothing else set.
  static ExportPreset named(std::string name);

  // The built-ins in menu order: Delivery 1080p, Delivery 4K, ProRes master, Review 720p, Short 9:16.
  static std::vector<ExportPreset> all();
  static ExportPreset delivery();
  static ExportPreset delivery_4k();
  static ExportPreset review();
  static ExportPreset short_video();  // "Short 9:16", rendering the stock portrait format

  // "Delivery 1080p" when the shorter side is at most 1080, else "Delivery 4K".
  static ExportPreset standard_for_frame(std::int64_t width, std::int64_t height);
  // The standard delivery preset for the size of that output format, or of the canvas.
  static ExportPreset standard(const ProjectSettings& settings, const std::optional<std::string>& format);

  // "delivery", "delivery4k", "prores", "review" or "short" for the built-in names (exact case), else the name.
  std::string cli_name() const;

  // A copy of the project as this preset renders it.
  Project rendered_project(const Project& project) const;

  // The exact output of this preset for a project. `format` (when given) overrides the preset's output format;
  // `follow_project_loudness` takes the project's loudness even when its mode is raw.
  Result<ExportPlan, ExportPlanError> plan(const ProjectSettings& settings, const std::optional<std::string>& format,
                                           bool follow_project_loudness) const;

  friend bool operator==(const ExportPreset&, const ExportPreset&) = default;
};

// Why a preset can't be planned for a project.
struct ExportPlanError {
  struct NoSuchFormat {
    std::string requested;
    std::vector<std::string> available;  // "main", then the alternate formats' ids in stored order
    friend bool operator==(const NoSuchFormat&, const NoSuchFormat&) = default;
  };
  struct NoPortrait {
    std::int64_t width = 0;  // the canvas
    std::int64_t height = 0;
    friend bool operator==(const NoPortrait&, const NoPortrait&) = default;
  };
  std::variant<NoSuchFormat, NoPortrait> value;

  std::string text() const;

  friend bool operator==(const ExportPlanError&, const ExportPlanError&) = default;
};

struct ExportPlan {
  ExportPreset preset;  // as exported: explicit size, no frame_height, scaled bit rate, resolved loudness and format
  std::vector<std::string> warnings;
  std::optional<std::string> format;  // none: the canvas
  std::int64_t source_width = 0;
  std::int64_t source_height = 0;
  std::int64_t output_width = 0;
  std::int64_t output_height = 0;

  friend bool operator==(const ExportPlan&, const ExportPlan&) = default;
};

// Which of the project's frames an output format id names.
namespace output_frames {

// None for the canvas ("main", no id, or a portrait request on a canvas that already is 9:16), else the id of an
// alternate format.
Result<std::optional<std::string>, ExportPlanError> resolve(const std::optional<std::string>& format,
                                                            const ProjectSettings& settings);
// The alternate format's size, or the canvas's when the id is absent or unknown.
std::pair<std::int64_t, std::int64_t> size(const std::optional<std::string>& format, const ProjectSettings& settings);

}  // namespace output_frames

}  // namespace corvelin::render

namespace corvelin {

template <>
struct EnumWords<render::ExportCodec> {
  using C = render::ExportCodec;
  static constexpr std::string_view type_name = "ExportCodec";
  static constexpr std::array words = {
      EnumWord<C>{C::hevc, "hevc"},
      EnumWord<C>{C::h264, "h264"},
      EnumWord<C>{C::prores, "prores"},
      EnumWord<C>{C::prores422, "prores422"},
  };
};

}  // namespace corvelin
