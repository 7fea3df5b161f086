#pragma once
// What a person chose for one export (codec, size class, mastering, captions, range, main canvas or 9:16), its
// JSON form and one-line summary, and how those choices become the render engine's export preset: the frame
// size, whether a 9:16 short must be laid out first, and the preset itself.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/json/enum_words.h"
#include "core/model/project_settings.h"
#include "media/export/export_preset.h"

namespace corvelin::app::exporting {

// The declaration orders are the settings rows' order; the codec's is also the availability map's.
enum class Codec : std::uint8_t { h264 = 0, hevc = 1, prores422 = 2 };
enum class Resolution : std::uint8_t { source = 0, hd720 = 1, hd1080 = 2, uhd4K = 3 };
enum class RangeChoice : std::uint8_t { whole = 0, currentTake = 1, chapters = 2 };
enum class Frame : std::uint8_t { main = 0, portrait = 1 };

inline constexpr std::array kCodecs = {Codec::h264, Codec::hevc, Codec::prores422};
inline constexpr std::array kResolutions = {Resolution::source, Resolution::hd720, Resolution::hd1080,
                                            Resolution::uhd4K};

// "H.264", "HEVC", "ProRes 422": also the codec named in finished exports and the codec read-back.
std::string_view codec_label(Codec codec);
// "Source", "720p", "1080p", "4K".
std::string_view resolution_label(Resolution resolution);
// "mov" for ProRes 422, "mp4" for the others.
std::string_view file_extension(Codec codec);
render::ExportCodec engine_codec(Codec codec);

// The start and end of an exported stretch, in seconds.
using SecondsRange = std::pair<double, double>;

struct ExportOptions {
  Codec codec = Codec::h264;
  Resolution resolution = Resolution::hd1080;
  bool masters_loudness = true;
  std::optional<double> loudness_target;  // LUFS; none: the project's own target
  bool captions = true;                   // false hides the project's caption tracks
  RangeChoice range = RangeChoice::whole;
  Frame format = Frame::main;

  // "codec", "resolution", "mastersLoudness", "captions", "range" and "format" are required;
  // "loudnessTarget" is optional and left out while absent.
  static Result<ExportOptions, DecodeError> from_json(const Json& j);
  Json to_json() const;

  // "H.264 · 1080p · −16 LUFS": the codec and size, then the sound, captions, range and frame when they
  // differ from the plain choice.
  std::string summary() const;

  friend bool operator==(const ExportOptions&, const ExportOptions&) = default;
};

// The width and height of the frame an export renders before scaling: the canvas, or for a portrait export
// the project's portrait format (the stock 1080 x 1920 when the project has none it can resolve).
std::pair<std::int64_t, std::int64_t> frame_size(const ProjectSettings& settings, bool portrait);

// Whether a portrait export must lay out the 9:16 short first: the project lists no portrait format and its
// canvas is not 9:16 already.
bool needs_short(const ProjectSettings& settings, bool portrait);

// The engine's preset for one export: never upscaled, each side even and at least 2, bit rates scaled by
// pixel count and frame rate, the stretch rounded to 1/48,000 s. The longer side sets the scale whenever it
// is at least one pixel, so a canvas without a positive size still gives 2 x 2 and never divides by zero.
render::ExportPreset engine_preset(const ExportOptions& options, const ProjectSettings& settings,
                                   const std::optional<SecondsRange>& range);

}  // namespace corvelin::app::exporting

namespace corvelin {

template <>
struct EnumWords<app::exporting::Codec> {
  using C = app::exporting::Codec;
  static constexpr std::string_view type_name = "Codec";
  static constexpr std::array words = {EnumWord<C>{C::h264, "h264"}, EnumWord<C>{C::hevc, "hevc"},
                                       EnumWord<C>{C::prores422, "prores422"}};
};
template <>
struct EnumWords<app::exporting::Resolution> {
  using R = app::exporting::Resolution;
  static constexpr std::string_view type_name = "Resolution";
  static constexpr std::array words = {EnumWord<R>{R::source, "source"}, EnumWord<R>{R::hd720, "hd720"},
                                       EnumWord<R>{R::hd1080, "hd1080"}, EnumWord<R>{R::uhd4K, "uhd4K"}};
};
template <>
struct EnumWords<app::exporting::RangeChoice> {
  using R = app::exporting::RangeChoice;
  static constexpr std::string_view type_name = "RangeChoice";
  static constexpr std::array words = {EnumWord<R>{R::whole, "whole"}, EnumWord<R>{R::currentTake, "currentTake"},
                                       EnumWord<R>{R::chapters, "chapters"}};
};
template <>
struct EnumWords<app::exporting::Frame> {
  using F = app::exporting::Frame;
  static constexpr std::string_view type_name = "Frame";
  static constexpr std::array words = {EnumWord<F>{F::main, "main"}, EnumWord<F>{F::portrait, "portrait"}};
};

template <>
struct JsonCodec<app::exporting::ExportOptions> {
  static Result<app::exporting::ExportOptions, DecodeError> read(const Json& j) {
    return app::exporting::ExportOptions::from_json(j);
  }
  static Json write(const app::exporting::ExportOptions& o) { return o.to_json(); }
};

}  // namespace corvelin
