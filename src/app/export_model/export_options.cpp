/*
 * Turns one set of export choices into JSON, a short summary line and a render preset. Decoding
 * stops at the first bad field, while encoding drops an absent loudness target. The preset path
 * starts from the unscaled frame, shrinks it to the size class, rounds both sides to even numbers,
 * and takes the bit rate from that final size. The portrait checks rest on the format id or the
 * canvas shape. Nothing here keeps state between calls, so the functions can be called in any
 * order.
 */
#include "app/export_model/export_options.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "app/export_model/number_texts.h"
#include "core/json/obj.h"
#include "core/json/obj_out.h"
#include "core/numeric/saturating.h"
#include "core/time/time.h"

namespace corvelin::app::exporting {
namespace {

// The longest side each size class allows; Source has none.
std::optional<double> longest_side(Resolution resolution) {
  // With no default case, a compiler that warns about switches can point out a size class added
  // later but not handled here.
  switch (resolution) {
    case Resolution::source: return std::nullopt;
    case Resolution::hd720: return 1280.0;
    case Resolution::hd1080: return 1920.0;
    case Resolution::uhd4K: return 3840.0;
  }
  return std::nullopt;
}

// Twice the nearest whole number to half of `side`, at least 2.
std::int64_t even_side(double side) {
  // Halving before rounding is what makes the result even: 1081 gives 540.5, then 541, then 1082.
  // Zero and negative sides end at 2.
  return std::max<std::int64_t>(2, saturating_mul(round_half_away<std::int64_t>(side / 2.0), 2));
}

// Compares the shape, not the exact size: 1081 x 1920 is about 0.5630 and passes, 1120 x 1920 is
// about 0.5833 and does not. The checks for positive sides come first, so the division never sees
// a zero height.
bool canvas_is_portrait(const ProjectSettings& settings) {
  return settings.width >= 1 && settings.height >= 1 &&
         std::abs(static_cast<double>(settings.width) / static_cast<double>(settings.height) - 0.5625) < 0.005;
}

// Matches on the id alone; a format's size and its other text play no part.
bool lists_portrait_format(const ProjectSettings& settings) {
  const std::string portrait = OutputFormat::portrait().id;
  return std::any_of(settings.alternateFormats.begin(), settings.alternateFormats.end(),
                     [&](const OutputFormat& f) { return f.id == portrait; });
}

// 20 Mb/s at 1920 x 1080 and up to 30 fps, scaled by pixel count and by half again above 30.5 fps, in whole
// steps of 100 kb/s and at least one.
std::uint64_t video_bit_rate(std::int64_t width, std::int64_t height, const FrameRate& rate) {
  // Divided as doubles, so 30/0 becomes infinity and takes the higher rate instead of trapping as
  // an integer division could.
  const double fps = static_cast<double>(rate.numerator) / static_cast<double>(rate.denominator);
  double base = static_cast<double>(width) * static_cast<double>(height) / 2'073'600.0 * 20'000'000.0;
  if (fps > 30.5) base *= 1.5;
  // 1280 x 720 at 30 fps gives about 8.89 Mb/s, or 88.9 steps, which rounds to 89 and so
  // 8,900,000.
  const std::int64_t steps = std::max<std::int64_t>(1, round_half_away<std::int64_t>(base / 100'000.0));
  return static_cast<std::uint64_t>(saturating_mul(steps, 100'000));
}

}  // namespace

std::string_view codec_label(Codec codec) {
  switch (codec) {
    case Codec::h264: return "H.264";
    case Codec::hevc: return "HEVC";
    case Codec::prores422: return "ProRes 422";
  }
  // Reached only by a value outside the enumerators, such as one made by a cast.
  return "";
}

std::string_view resolution_label(Resolution resolution) {
  switch (resolution) {
    case Resolution::source: return "Source";
    case Resolution::hd720: return "720p";
    case Resolution::hd1080: return "1080p";
    case Resolution::uhd4K: return "4K";
  }
  return "";
}

std::string_view file_extension(Codec codec) { return codec == Codec::prores422 ? "mov" : "mp4"; }

render::ExportCodec engine_codec(Codec codec) {
  switch (codec) {
    case Codec::h264: return render::ExportCodec::h264;
    case Codec::hevc: return render::ExportCodec::hevc;
    case Codec::prores422: return render::ExportCodec::prores422;
  }
  // A value outside the enumerators falls back to H.264, although codec_label gives it an empty
  // label.
  return render::ExportCodec::h264;
}

// Fields are read in this order and the first failure is returned, so input with several faults
// reports just the earliest.
Result<ExportOptions, DecodeError> ExportOptions::from_json(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  ExportOptions options;
  options.codec = TRY(o.req<Codec>("codec"));
  options.resolution = TRY(o.req<Resolution>("resolution"));
  options.masters_loudness = TRY(o.req<bool>("mastersLoudness"));
  options.loudness_target = TRY(o.opt<double>("loudnessTarget"));
  options.captions = TRY(o.req<bool>("captions"));
  options.range = TRY(o.req<RangeChoice>("range"));
  options.format = TRY(o.req<Frame>("format"));
  return options;
}

Json ExportOptions::to_json() const {
  return Json::from(ObjOut()
                        .put("codec", codec)
                        .put("resolution", resolution)
                        .put("mastersLoudness", masters_loudness)
                        .put_opt("loudnessTarget", loudness_target)
                        .put("captions", captions)
                        .put("range", range)
                        .put("format", format));
}

std::string ExportOptions::summary() const {
  std::vector<std::string> parts{std::string(codec_label(codec)), std::string(resolution_label(resolution))};
  // The target is looked at only while mastering is on; a stored target with mastering off leaves
  // no trace in the summary.
  if (masters_loudness) parts.push_back(loudness_target ? fmt::format("{} LUFS", lufs(*loudness_target)) : "Mastered");
  if (!captions) parts.emplace_back("no captions");
  if (range == RangeChoice::currentTake) parts.emplace_back("this take");
  if (range == RangeChoice::chapters) parts.emplace_back("per chapter");
  if (format == Frame::portrait) parts.emplace_back("9:16");
  return fmt::format("{}", fmt::join(parts, " \u00b7 "));
}

std::pair<std::int64_t, std::int64_t> frame_size(const ProjectSettings& settings, bool portrait) {
  if (!portrait) return {settings.width, settings.height};
  const OutputFormat stock = OutputFormat::portrait();
  // The project's own portrait format wins over the stock one, which serves only when the id
  // resolves to nothing.
  auto resolved = render::output_frames::resolve(stock.id, settings);
  if (!resolved) return {stock.width, stock.height};
  return render::output_frames::size(*resolved, settings);
}

bool needs_short(const ProjectSettings& settings, bool portrait) {
  return portrait && !lists_portrait_format(settings) && !canvas_is_portrait(settings);
}

render::ExportPreset engine_preset(const ExportOptions& options, const ProjectSettings& settings,
                                   const std::optional<SecondsRange>& range) {
  const auto [w, h] = frame_size(settings, options.format == Frame::portrait);
  double scale = 1.0;
  const std::int64_t longer = std::max(w, h);
  // Limiting the longer side makes one rule serve both orientations, and capping the ratio at 1
  // prevents upscaling: 3840 x 2160 at 720p scales by a third to 1280 x 720.
  if (const auto limit = longest_side(options.resolution); limit && longer >= 1)
    scale = std::min(*limit / static_cast<double>(longer), 1.0);
  const std::int64_t width = even_side(static_cast<double>(w) * scale);
  const std::int64_t height = even_side(static_cast<double>(h) * scale);

  render::ExportPreset preset = render::ExportPreset::named(fmt::format("Nimbrello {}", codec_label(options.codec)));
  preset.width = width;
  preset.height = height;
  preset.codec = engine_codec(options.codec);
  if (options.codec == Codec::prores422) {
    preset.bit_rate = 0;
    preset.audio_bit_rate = 0;
  } else {
    // Uses the scaled, even size rather than the canvas, so a smaller size class also lowers the
    // rate.
    preset.bit_rate = video_bit_rate(width, height, settings.frameRate);
    preset.audio_bit_rate = 320'000;
  }
  // Written only to turn captions off; otherwise the preset keeps what it was created with.
  if (!options.captions) preset.captions = false;
  // A NaN at either end makes this comparison false, so such a range is dropped just like an empty
  // or reversed one.
  if (range && range->second > range->first) {
    const Time start = Time::from_seconds(range->first);
    // The duration is the difference of two converted times, so start plus duration lands on the
    // converted end without a second rounding.
    preset.range = TimeRange{start, Time::from_seconds(range->second) - start};
  }
  if (options.format == Frame::portrait) preset.output_format = OutputFormat::portrait().id;
  // Both are needed: mastering without a target of its own leaves the preset's loudness fields as
  // they were.
  if (options.masters_loudness && options.loudness_target) {
    preset.loudness_target = *options.loudness_target;
    preset.true_peak_ceiling = -1.0;
    preset.own_loudness = true;
  }
  return preset;
}

}  // namespace corvelin::app::exporting
