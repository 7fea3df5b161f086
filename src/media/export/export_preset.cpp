/*
 * Defines the built-in export presets and turns a preset plus a project's settings into a concrete
 * plan. Planning first resolves the requested output format to either the project canvas or one of
 * its alternate formats, then settles loudness, frame size and bit rate, and adds a warning when
 * the picture would be enlarged. The plan carries a copy of the preset with these decisions filled
 * in; the preset itself isn't changed. A format that can't be resolved ends planning with an error
 * whose text tells the user what is available.
 */
#include "media/export/export_preset.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "core/numeric/saturating.h"

namespace corvelin::render {

namespace {

// The format id that means the project canvas. Resolving turns it into none, and the plan writes
// it back as this id.
constexpr std::string_view kMain = "main";

// The pointer leads into `settings` and is valid only while its list of formats is unchanged. With
// duplicate ids the first one counts.
const OutputFormat* alternate(const ProjectSettings& settings, std::string_view id) {
  for (const OutputFormat& f : settings.alternateFormats)
    if (f.id == id) return &f;
  return nullptr;
}

ExportPreset built_in(std::string name, ExportCodec codec, std::optional<std::int64_t> frame_height,
                      std::uint64_t bit_rate, std::uint64_t audio_bit_rate) {
  ExportPreset preset = ExportPreset::named(std::move(name));
  preset.codec = codec;
  preset.frame_height = frame_height;
  preset.bit_rate = bit_rate;
  preset.audio_bit_rate = audio_bit_rate;
  return preset;
}

double frames_per_second(const FrameRate& rate) {
  // A zero denominator gives 0 frames per second, so such a rate never earns the high-rate factor
  // in scaled_bit_rate.
  return rate.denominator == 0 ? 0.0 : static_cast<double>(rate.numerator) / static_cast<double>(rate.denominator);
}

// One side scaled and made even: twice the rounded half, at least 2.
std::int64_t even_side(double scale, std::int64_t side) {
  // Halving before rounding is what makes the result even: 1366 at scale 0.9375 is 1280.625, its
  // half rounds to 640, and the side becomes 1280.
  return std::max<std::int64_t>(
      2, saturating_mul(2, round_half_away<std::int64_t>(scale * static_cast<double>(side) * 0.5)));
}

// The bit rate for the output frame: the preset's rate is for a 16:9 frame of `lines` lines, so it scales with
// the area, by 1.5 above 30.5 frames per second, and in whole steps of 100 kb/s (at least one).
std::uint64_t scaled_bit_rate(std::uint64_t bit_rate, std::int64_t width, std::int64_t height, std::int64_t lines,
                              const FrameRate& rate) {
  // The reference area for 1080 lines is 1080 x 1080 x 16 / 9 = 2,073,600 pixels, the same as
  // 1920x1080. At least one line is assumed, so the division below can't be by zero.
  const double reference = static_cast<double>(std::max<std::int64_t>(lines, 1)) *
                           static_cast<double>(std::max<std::int64_t>(lines, 1)) * 16.0 / 9.0;
  double r = static_cast<double>(bit_rate) * (static_cast<double>(width) * static_cast<double>(height)) / reference;
  // The threshold leaves 29.97 and 30 frames per second at the plain rate, while 50 and 60 get the
  // factor.
  if (frames_per_second(rate) > 30.5) r *= 1.5;
  // A 1080x1080 frame at 20 Mbps for 1080 lines comes to 11,250,000 b/s, or 112.5 steps, which
  // round away from zero to 113 and give 11.3 Mbps.
  const auto steps = std::max<std::uint64_t>(1, round_half_away<std::uint64_t>(r / 100'000.0));
  // Capping the steps first keeps the multiplication from wrapping round.
  return std::min(steps, std::numeric_limits<std::uint64_t>::max() / 100'000) * 100'000;
}

}  // namespace

std::string described(ExportCodec codec, std::uint64_t bit_rate) {
  // The ProRes codecs return without using the bit rate; the other two leave the switch and share
  // the text below.
  switch (codec) {
    case ExportCodec::prores: return "ProRes 422 HQ";
    case ExportCodec::prores422: return "ProRes 422";
    case ExportCodec::hevc:
    case ExportCodec::h264: break;
  }
  // Counting in tenths of a megabit decides on the decimal: 20,000,000 is 200 tenths and prints as
  // "20 Mbps", 11,300,000 is 113 and prints as "11.3 Mbps".
  const auto tenths = round_half_away<std::uint64_t>(static_cast<double>(bit_rate) / 100'000.0);
  const std::string rate = tenths % 10 == 0 ? fmt::format("{} Mbps", tenths / 10)
                                            : fmt::format("{:.1f} Mbps", static_cast<double>(tenths) / 10.0);
  return fmt::format("{} at {}", codec == ExportCodec::hevc ? "HEVC" : "H.264", rate);
}

ExportPreset ExportPreset::named(std::string name) {
  ExportPreset preset;
  preset.name = std::move(name);
  return preset;
}

std::vector<ExportPreset> ExportPreset::all() {
  // The ProRes preset has no frame height, so planning keeps the source size and leaves its bit
  // rate unscaled.
  return {delivery(), delivery_4k(), built_in("ProRes master", ExportCodec::prores, std::nullopt, 0, 0), review(),
          short_video()};
}

ExportPreset ExportPreset::delivery() {
  return built_in("Delivery 1080p", ExportCodec::h264, 1080, 20'000'000, 320'000);
}

ExportPreset ExportPreset::delivery_4k() {
  return built_in("Delivery 4K", ExportCodec::hevc, 2160, 80'000'000, 320'000);
}

ExportPreset ExportPreset::review() { return built_in("Review 720p", ExportCodec::h264, 720, 5'000'000, 320'000); }

ExportPreset ExportPreset::short_video() {
  // The height of 1080 applies to the shorter side, so a 1080x1920 frame keeps its size. The
  // portrait format set below makes planning fail for a project that has neither that format nor a
  // 9:16 canvas.
  ExportPreset preset = built_in("Short 9:16", ExportCodec::h264, 1080, 20'000'000, 320'000);
  preset.output_format = OutputFormat::portrait().id;
  return preset;
}

ExportPreset ExportPreset::standard_for_frame(std::int64_t width, std::int64_t height) {
  // Judged by the shorter side, so 1080x1920 counts as 1080p just as 1920x1080 does, while
  // 2560x1440 gets the 4K preset.
  return std::min(width, height) <= 1080 ? delivery() : delivery_4k();
}

ExportPreset ExportPreset::standard(const ProjectSettings& settings, const std::optional<std::string>& format) {
  auto resolved = output_frames::resolve(format, settings);
  // A format that fails to resolve isn't reported here: it falls back to the canvas size, as does
  // a request for the canvas itself.
  if (resolved && *resolved) {
    if (const OutputFormat* f = alternate(settings, **resolved)) return standard_for_frame(f->width, f->height);
  }
  return standard_for_frame(settings.width, settings.height);
}

std::string ExportPreset::cli_name() const {
  // The display names must match those given to the built-in presets. A preset that isn't listed
  // keeps its own name, so renaming one only there would change its command-line name.
  static constexpr std::pair<std::string_view, std::string_view> kNames[] = {
      {"Short 9:16", "short"},     {"Delivery 4K", "delivery4k"},  {"Review 720p", "review"},
      {"ProRes master", "prores"}, {"Delivery 1080p", "delivery"},
  };
  for (const auto& [display, cli] : kNames)
    if (name == display) return std::string(cli);
  return name;
}

Project ExportPreset::rendered_project(const Project& project) const {
  Project copy = project;
  // Only an explicit false hides the captions. Tracks are matched by the exact name "Captions",
  // and the change is made in the copy, so the caller's project stays as it was.
  if (captions == false) {
    for (Track& track : copy.videoTracks)
      if (track.name == "Captions") track.hidden = true;
  }
  return copy;
}

std::string ExportPlanError::text() const {
  if (const auto* missing = std::get_if<NoSuchFormat>(&value)) {
    return fmt::format("No output format \"{}\". This project has: {}.", missing->requested,
                       fmt::join(missing->available, ", "));
  }
  // Whatever isn't a missing format is taken as the missing portrait frame. The preset suggested
  // at the end suits the canvas: for 1920x1080 it is "delivery".
  const auto& canvas = std::get<NoPortrait>(value);
  return fmt::format(
      "This {}x{} project has no 9:16 frame for the short: its canvas isn't 9:16 and it has no portrait format. Make "
      "one with `nimbrello short --apply` (screen on top, camera below), or add the portrait format with "
      "updateSettings (alternateFormats) and place clips in it with setFormatLayout. To export the canvas as it is, "
      "use --preset {}.",
      canvas.width, canvas.height, ExportPreset::standard_for_frame(canvas.width, canvas.height).cli_name());
}

namespace output_frames {

Result<std::optional<std::string>, ExportPlanError> resolve(const std::optional<std::string>& format,
                                                            const ProjectSettings& settings) {
  // A successful result of none means the canvas, whether by no request or by "main".
  if (!format || *format == kMain) return std::optional<std::string>();
  // Alternates are tried before the canvas shape, so a project's own portrait format wins even
  // when its canvas is 9:16 as well.
  if (alternate(settings, *format) != nullptr) return std::optional<std::string>(*format);
  if (*format == OutputFormat::portrait().id) {
    // 0.5625 is 9 / 16. The tolerance admits sizes rounded to whole pixels, such as 608x1080 at
    // about 0.563, and the checks for positive sides come first to avoid dividing by zero.
    if (settings.width > 0 && settings.height > 0 &&
        std::abs(static_cast<double>(settings.width) / static_cast<double>(settings.height) - 0.5625) < 0.005) {
      return std::optional<std::string>();
    }
    return unexpected(ExportPlanError{ExportPlanError::NoPortrait{settings.width, settings.height}});
  }
  std::vector<std::string> available{std::string(kMain)};
  for (const OutputFormat& f : settings.alternateFormats) available.push_back(f.id);
  return unexpected(ExportPlanError{ExportPlanError::NoSuchFormat{*format, std::move(available)}});
}

std::pair<std::int64_t, std::int64_t> size(const std::optional<std::string>& format, const ProjectSettings& settings) {
  // An unknown id gives the canvas size; `plan` passes only ids that have already been resolved.
  if (format) {
    if (const OutputFormat* f = alternate(settings, *format)) return {f->width, f->height};
  }
  return {settings.width, settings.height};
}

}  // namespace output_frames

Result<ExportPlan, ExportPlanError> ExportPreset::plan(const ProjectSettings& settings,
                                                       const std::optional<std::string>& format,
                                                       bool follow_project_loudness) const {
  const ExportPreset& preset = *this;
  // A format given by the caller takes precedence over the preset's own.
  auto resolved = output_frames::resolve(format ? format : preset.output_format, settings);
  if (!resolved) return unexpected(std::move(resolved).error());
  const std::optional<std::string> chosen = std::move(resolved).value();
  const auto [source_width, source_height] = output_frames::size(chosen, settings);

  ExportPlan result;
  ExportPreset& planned = result.preset;
  planned = preset;

  // A preset without a loudness target skips all of this and keeps its peak ceiling as it is.
  // Otherwise the project's values replace the preset's, unless the preset insists on its own, or
  // both are dropped when the project isn't levelled and the caller doesn't ask to follow it.
  if (planned.loudness_target) {
    if (follow_project_loudness || settings.loudness == LoudnessMode::levelled) {
      // A project value that is not a number keeps the preset's own rather than normalising to nothing.
      if (planned.own_loudness != true) {
        if (std::isfinite(settings.loudnessTarget)) planned.loudness_target = settings.loudnessTarget;
        if (std::isfinite(settings.truePeakCeiling)) planned.true_peak_ceiling = settings.truePeakCeiling;
      }
    } else {
      planned.loudness_target.reset();
      planned.true_peak_ceiling.reset();
    }
  }
  planned.output_format = chosen.value_or(std::string(kMain));

  std::int64_t width = source_width;
  std::int64_t height = source_height;
  // An explicit size needs both sides. It is used as given, neither made even nor matched by a
  // scaled bit rate.
  if (preset.width && preset.height) {
    width = *preset.width;
    height = *preset.height;
  } else if (preset.frame_height) {
    const std::int64_t lines = *preset.frame_height;
    // The requested lines go to the shorter side: 3840x2160 at 1080 lines has scale 0.5 and
    // becomes 1920x1080. The lower bound of 1 guards against an empty frame.
    const double scale = static_cast<double>(lines) /
                         static_cast<double>(std::max<std::int64_t>(1, std::min(source_width, source_height)));
    width = even_side(scale, source_width);
    height = even_side(scale, source_height);
    planned.bit_rate = scaled_bit_rate(preset.bit_rate, width, height, lines, settings.frameRate);
  }
  planned.width = width;
  planned.height = height;
  // The size is now held in width and height. With the frame height cleared, planning the result
  // again takes the explicit-size branch and doesn't scale the bit rate a second time.
  planned.frame_height.reset();

  // One enlarged side is enough for the warning. A 1280x720 canvas planned at 1080 lines becomes
  // 1920x1080 and gets it.
  if (width > source_width || height > source_height) {
    const OutputFormat* shown = chosen ? alternate(settings, *chosen) : nullptr;
    const std::string frame = shown ? fmt::format("{} format", shown->name) : std::string("canvas");
    result.warnings.push_back(fmt::format("{} upscales the {}x{} {} to {}x{}, so it's no sharper than the {}.",
                                          preset.name, source_width, source_height, frame, width, height,
                                          shown ? "format" : "canvas"));
  }
  result.format = chosen;
  result.source_width = source_width;
  result.source_height = source_height;
  result.output_width = width;
  result.output_height = height;
  return result;
}

}  // namespace corvelin::render
