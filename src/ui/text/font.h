#pragma once
// What the text system is asked for and answers with: font requests, the ids of the faces they resolve
// to, font metrics, and runs of one font over a text.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "ui/style/geometry.h"
#include "ui/style/text_style.h"

namespace corvelin::ui {

// One face of a font, the same for the life of the process.
struct FontId {
  std::uint32_t value = 0;

  friend auto operator<=>(const FontId&, const FontId&) = default;
};

using GlyphId = std::uint32_t;

enum class FontStyle : std::uint8_t { normal, italic, oblique };

// An OpenType feature setting: a four-letter tag ("liga", "calt") and its value (0 off, 1 on, or an
// alternate's number).
struct FontFeature {
  std::string tag;
  std::uint32_t value = 0;

  friend bool operator==(const FontFeature&, const FontFeature&) = default;
};

struct FontRequest {
  std::string family;  // empty: the system's sans-serif family
  std::vector<FontFeature> features;
  // Families tried, in order, for characters the family lacks, before the system's own fallbacks.
  std::optional<std::vector<std::string>> fallbacks;
  float weight = 400;  // CSS weight, 100 to 900
  FontStyle style = FontStyle::normal;

  friend bool operator==(const FontRequest&, const FontRequest&) = default;
};

// The request for a text style's font.
FontRequest font_request(const TextStyle& style);

// A font's metrics in font units, y growing upwards: the descent and the underline position lie below
// the baseline and are negative.
struct FontMetrics {
  float units_per_em = 0;
  float ascent = 0;
  float descent = 0;
  float line_gap = 0;
  float underline_position = 0;
  float underline_thickness = 0;
  float cap_height = 0;
  float x_height = 0;
  Bounds bounding_box;  // origin at the lower left

  friend bool operator==(const FontMetrics&, const FontMetrics&) = default;
};

// `length` bytes of a text in one font; a line's runs follow one another from the text's start.
struct FontRun {
  std::size_t length = 0;
  FontId font;

  friend bool operator==(const FontRun&, const FontRun&) = default;
};

// A font file in memory to register: bytes built into the program, kept by reference (they live as
// long as the process), or bytes the caller hands over.
class FontFile {
 public:
  static FontFile built_in(std::span<const unsigned char> bytes) { return FontFile(bytes, {}); }
  static FontFile owned(std::vector<unsigned char> bytes) { return FontFile({}, std::move(bytes)); }

  std::span<const unsigned char> bytes() const { return owned_.empty() ? built_in_ : std::span(owned_); }
  bool is_built_in() const { return owned_.empty(); }

 private:
  FontFile(std::span<const unsigned char> built_in, std::vector<unsigned char> owned)
      : built_in_(built_in), owned_(std::move(owned)) {}

  std::span<const unsigned char> built_in_;
  std::vector<unsigned char> owned_;
};

}  // namespace corvelin::ui
