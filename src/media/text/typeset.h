#pragma once
// A text shaped with one or more fonts into positioned glyph clusters, with its line-break classes, so that
// lines can be found and measured by binary search without shaping again.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "media/text/fonts/font.h"
#include "media/text/utf16_text.h"

namespace corvelin::text {

struct ShapedGlyph {
  double x = 0;  // from the cluster's pen position, in points
  std::uint16_t id = 0;
  double y = 0;  // positive upwards
};

struct ShapedCluster {
  std::span<const ShapedGlyph> glyphs;  // into the Typeset's glyph store
  std::size_t start = 0, end = 0;       // UTF-16 range
  double advance = 0;                   // tracking and spacing included
  bool whitespace = false;              // every character White_Space
  bool control = false;                 // every character a control (U+0000-U+001F, U+007F-U+009F): no glyphs
  std::uint8_t font = 0;
};

struct FontExtent {
  double ascent = 0, descent = 0;
};

struct TypesetLine {
  std::span<const ShapedCluster> clusters;
  std::size_t glyph_count = 0;  // glyphs plus one per control cluster; 0 for an empty line
  double width = 0;
  double trailing_whitespace = 0;
  double ascent = 0, descent = 0;
};

class Typeset {
 public:
  // Units whose font index is missing or past the list use font 0; with no fonts nothing is shaped.
  static Typeset create(const Utf16Text& text, std::span<const Font* const> fonts,
                        std::span<const std::uint8_t> font_of_unit, std::optional<double> spacing);

  Typeset(Typeset&&) = default;
  Typeset& operator=(Typeset&&) = default;
  Typeset(const Typeset&) = delete;  // the clusters point into this value's glyph store
  Typeset& operator=(const Typeset&) = delete;

  // How many UTF-16 units from `start` the next line takes at most `width` points wide.
  std::size_t suggest_line_break(std::size_t start, double width) const;
  // The clusters starting in [start, end) and their measures.
  TypesetLine line(std::size_t start, std::size_t end) const;

  const std::vector<ShapedCluster>& clusters() const { return clusters_; }
  const std::vector<std::uint8_t>& breaks() const { return breaks_; }
  const std::vector<FontExtent>& font_metrics() const { return font_metrics_; }
  const Utf16Text& text() const { return *text_; }

 private:
  Typeset() = default;

  std::vector<ShapedGlyph> glyphs_;
  std::vector<ShapedCluster> clusters_;  // sorted by start
  std::vector<std::uint8_t> breaks_;
  std::vector<FontExtent> font_metrics_;
  const Utf16Text* text_ = nullptr;
};

}  // namespace corvelin::text
