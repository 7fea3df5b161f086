#pragma once
// A named text look for titles and captions: a text style plus placement, highlight, box and animation
// settings. Built-in presets are made in code; content packs bring theirs as JSON, which is only read.

#include <optional>
#include <string>

#include "core/colour/rgba.h"
#include "core/geometry/point.h"
#include "core/json/json_codec.h"
#include "core/look/text_style.h"
#include "core/time/time.h"

namespace corvelin {

struct TitlePreset {
  std::string id;  // unique in a preset list
  std::string name;
  std::string summary;
  TextStyle style;
  std::optional<std::string> animationIn;
  std::optional<std::string> animationOut;
  Time animationDuration{282'240'000};  // 0.4 s, each way
  Point position{0.5, 0.5};             // fractions of the frame
  std::optional<RGBA> highlightColor;   // the word being spoken
  std::optional<double> firstLineScale;
  std::optional<RGBA> firstLineColor;
  std::optional<std::string> fontAsset;  // a font from the asset library
  std::optional<double> lineHeight;      // a multiple of the font size
  std::optional<Point> boxPadding;
  std::optional<double> safeMargin;  // a fraction of the frame
  std::optional<std::string> pack;   // the content pack it came from

  // A preset with those four and every other member at its default.
  static TitlePreset create(std::string id, std::string name, std::string summary, TextStyle style);

  friend bool operator==(const TitlePreset&, const TitlePreset&) = default;
};

// Read only. "id" and "name" required; every other member takes its default when missing or null;
// the first failing member, in declaration order, is reported.
template <>
struct JsonCodec<TitlePreset> {
  static Result<TitlePreset, DecodeError> read(const Json& j);
};

}  // namespace corvelin
