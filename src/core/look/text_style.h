#pragma once
// The look of a title. A TextStyle is partial: every field may be absent, and a set field wins over the
// title preset even when it is false or 0. Laying a style over a base gives a complete TextStyleResolved.

#include <optional>
#include <string>

#include "core/colour/rgba.h"
#include "core/json/json_codec.h"

namespace corvelin {

struct TextStyleResolved {
  std::string font;
  double size = 0;
  double weight = 0;
  RGBA color;
  std::optional<RGBA> stroke_color;  // absent: no outline colour
  double stroke_width = 0;
  std::optional<RGBA> background_color;  // absent: no box behind the text
  std::string alignment;
  bool uppercase = false;
  bool shadow = false;
  double line_spacing = 0;

  friend bool operator==(const TextStyleResolved&, const TextStyleResolved&) = default;
};

struct TextStyle {
  std::optional<std::string> font;
  std::optional<double> size;
  std::optional<double> weight;
  std::optional<RGBA> color;
  std::optional<RGBA> strokeColor;
  std::optional<double> strokeWidth;
  std::optional<RGBA> backgroundColor;
  std::optional<std::string> alignment;
  std::optional<bool> uppercase;
  std::optional<bool> shadow;
  std::optional<double> lineSpacing;

  bool is_empty() const;

  // "SF Pro Display", 64, 800, opaque white, no outline colour, outline width 0, no box, "center",
  // not uppercase, no shadow, line spacing 0.
  static TextStyleResolved defaults();

  // Every field the style's own when present, else the base's; then an outline or box colour whose alpha
  // is 0 or less is dropped, wherever it came from (a NaN alpha keeps it).
  TextStyleResolved resolved(const TextStyleResolved& base) const;
  TextStyleResolved resolved_default() const { return resolved(defaults()); }

  friend bool operator==(const TextStyle&, const TextStyle&) = default;
};

// The one-line debug text (params/debug_text.h), fixed to the byte:
// TextStyleResolved { font: "SF Pro Display", size: 64.0, ..., stroke_color: None, ... }
std::string debug_text(const TextStyleResolved& s);

// As JSON: each key ("font", "size", "weight", "color", "strokeColor", "strokeWidth", "backgroundColor",
// "alignment", "uppercase", "shadow", "lineSpacing") optional and written only when present.
template <>
struct JsonCodec<TextStyle> {
  static Result<TextStyle, DecodeError> read(const Json& j);
  static Json write(const TextStyle& s);
};

}  // namespace corvelin
