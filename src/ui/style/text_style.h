#pragma once
// The text style every element passes on to its descendants. An element's style holds only the
// properties it changes (a refinement); the style in force for its text is its parent's with those
// applied.

#include <cstdint>
#include <optional>
#include <string>

#include "ui/style/colour.h"
#include "ui/style/length.h"

namespace corvelin::ui {

enum class TextAlign : std::uint8_t { left, center, right };

struct TextStyle {
  std::string family;  // empty: the interface font
  float size = 16;
  float weight = 400;
  bool italic = false;
  Hsla colour = hsla(0, 0, 0, 1);
  Length line_height;  // automatic: the font's own; a percentage is of the font size
  TextAlign align = TextAlign::left;
  bool no_wrap = false;
  bool ellipsis = false;  // text that does not fit ends in "…"
  bool underline = false;

  friend bool operator==(const TextStyle&, const TextStyle&) = default;
};

struct TextStyleRefinement {
  std::optional<std::string> family;
  std::optional<float> size;
  std::optional<float> weight;
  std::optional<bool> italic;
  std::optional<Hsla> colour;
  std::optional<Length> line_height;
  std::optional<TextAlign> align;
  std::optional<bool> no_wrap;
  std::optional<bool> ellipsis;
  std::optional<bool> underline;

  bool empty() const;
  // Takes every property `later` sets.
  void refine(const TextStyleRefinement& later);
  void apply_to(TextStyle& style) const;

  friend bool operator==(const TextStyleRefinement&, const TextStyleRefinement&) = default;
};

}  // namespace corvelin::ui
