#pragma once
// The fixed typography of a full-frame section card at any frame size: a head row with the number badge and
// the spaced kicker, the title in balanced lines, the subtitle in the accent colour and the progress row, all
// stacked and centred as one block, with the title cursor's rectangle. Every length is a multiple of one
// hundredth of the frame width, so a card looks the same at every resolution of one aspect. Layout
// coordinates have their origin at the top-left corner with y growing downwards; a text's y is its baseline.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/colour/rgba.h"
#include "core/geometry/rect.h"
#include "media/text/fonts/font.h"
#include "media/text/typeset.h"

namespace corvelin {
struct SectionCardProps;
}

namespace corvelin::text {
struct Canvas;
}

namespace corvelin::section_card {

// One line of text shaped without breaking. The clusters' glyphs live in `glyphs`, shared by every copy.
struct SectionCardLine {
  text::Font font;
  std::shared_ptr<const std::vector<text::ShapedGlyph>> glyphs;
  std::vector<text::ShapedCluster> clusters;
  RGBA colour;
  double width = 0;  // the clusters' advances, letter spacing after the last one included
};

enum class SectionCardTextKind : std::uint8_t { number = 0, kicker = 1, title = 2, subtitle = 3, count = 4 };

struct SectionCardLayoutText {
  std::string text;
  SectionCardLine line;
  double x = 0;  // the pen's start
  double y = 0;  // the baseline
  SectionCardTextKind kind = SectionCardTextKind::title;
};

struct SectionCardRect {
  double x = 0, y = 0;  // the top-left corner
  double width = 0, height = 0;
  RGBA colour;
  double radius = 0;
};

// One row while the card is laid out: positions relative to the row's top edge.
struct SectionCardLayoutRow {
  std::optional<Rect> cursor;
  std::vector<SectionCardRect> rects;
  std::vector<SectionCardLayoutText> texts;
  double height = 0;
  double top = 0;  // extra space above the row
};

struct SectionCardLayout {
  std::optional<Rect> cursor;  // the title cursor (x, y, width, height)
  std::vector<SectionCardRect> rects;
  std::vector<SectionCardLayoutText> texts;
  double width = 0, height = 0;

  static SectionCardLayout create(const SectionCardProps& props, double width, double height);

  // Every rectangle, then every text, onto a canvas of the layout's size.
  void draw(text::Canvas& canvas) const;

  static SectionCardLine line(std::string_view text, const text::Font& font, const RGBA& colour, double tracking);
  // The one font on every unit, `tracking` as the spacing (exactly 0 turns kerning off).
  static text::Typeset typeset(const text::Utf16Text& text, const text::Font& font, double tracking);
  // The text's paragraphs (at line feeds), trimmed, blank ones dropped, broken greedily at `width`; balanced,
  // each paragraph takes the narrowest width found that keeps its count of lines.
  static std::vector<std::string> wrap(std::string_view text, const text::Font& font, double tracking, double width,
                                       bool balanced);
};

}  // namespace corvelin::section_card
