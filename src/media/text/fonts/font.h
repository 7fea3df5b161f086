#pragma once
// One face of a font file held in memory, with its variation settings and a point size.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvelin::text {

// The whole font file (a single face or a collection), shared by every face and size made from it.
using FontData = std::shared_ptr<const std::vector<std::uint8_t>>;

struct VariationSetting {
  std::uint32_t tag = 0;  // big-endian axis tag, "wght" is 0x77676874
  float value = 0;
  bool operator==(const VariationSetting&) const = default;
};

// Lengths in points at the font's size; descent is a positive distance below the baseline.
struct FontMetrics {
  std::uint16_t units_per_em = 0;
  std::uint32_t glyph_count = 0;
  bool is_monospace = false;
  bool has_vertical_metrics = false;
  float ascent = 0, descent = 0, leading = 0;
  float vertical_ascent = 0, vertical_descent = 0, vertical_leading = 0;
  float cap_height = 0, x_height = 0, average_width = 0, max_width = 0;
  float underline_offset = 0, strikeout_offset = 0, stroke_size = 0;
};

// The value an axis (min, default, max) of a face takes under the settings: the first setting with the axis's
// tag, clamped to the axis range, else the default (also for a value that is not finite). Every axis of a face
// gets one: the font's full axis settings.
float axis_value(std::uint32_t tag, float min, float defaults, float max,
                 const std::vector<VariationSetting>& settings);

struct Font {
  std::vector<VariationSetting> settings;  // as asked for, in the order given
  std::string family;
  std::string postscript_name;  // the name asked for whenever one was given
  std::string full_name;
  FontData data;
  std::uint32_t index = 0;
  double size = 0;

  // A face of the file: the first whose PostScript name (or one of its named instances') is the given name,
  // else face 0. Nothing when the bytes are not a font file or the face cannot be read.
  static std::optional<Font> from_data(FontData data, std::optional<std::string_view> postscript_name,
                                       std::vector<VariationSetting> settings, double size);

  // At `size`, under the full axis settings.
  FontMetrics metrics() const;
  double cap_height() const;
  // Extra advance per glyph in points from the face's "trak" table; 0 without one.
  double tracking() const;
  // "{postscript name}#{index}:{settings}:{data length}:{data SHA-256}", a key for caches of rendered text.
  std::string identity() const;
};

}  // namespace corvelin::text
