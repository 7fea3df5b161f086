#pragma once
// Text as an element of the tree. It sizes itself for the layout in the text style in force, wrapping
// to the width it is given (between words, or inside a word too long for a line) unless the style says
// not to wrap; line breaks in the text always break. It paints its lines in the style's colour, aligned
// as the style says, underlined when it says so, and a line that must not wrap and does not fit ends in
// "…" when the style asks for that (`truncate()`).
//
//   div().child(text("Export")).child(text(name).truncate().flex_1())

#include <optional>
#include <string>
#include <string_view>

#include "ui/elements/styled_element.h"
#include "ui/text/font.h"
#include "ui/text/line_cache.h"

namespace corvelin::ui {

// How a text style sets text: its font, size and line height. Nothing when the system has no font.
struct TextFont {
  FontId font;
  float size = 0;
  float line_height = 0;
  FontMetrics metrics;

  static std::optional<TextFont> of(const TextStyle& style, TextSystem& system);
};

// The text's lines in the font: no wider than `width` where they can break (or, with `words_only`,
// breaking between words only), or only where the text breaks them when there is no width.
ShapedLines text_lines(LineCache& cache, std::string_view text, const TextFont& font, std::optional<float> width,
                       bool words_only = false);

// The line as it shows in `width`: itself when it fits, else as much of its start as fits with "…"
// after it (spaces before the "…" dropped), or "…" alone.
ShapedLine ellipsized(LineCache& cache, const ShapedLine& line, const TextFont& font, float width);

class Text final : public StyledElement<Text>, private Measure {
 public:
  explicit Text(std::string text) : text_(std::move(text)) {}

  NodeId request_layout(ElementContext& cx, NodeId parent) override;
  void prepaint(PrepaintContext& cx) override;
  void paint(PaintContext& cx) override;

 private:
  Size<float> measure(KnownSize known, Size<AvailableSpace> available) override;

  std::string text_;
  const TextStyle* text_style_ = nullptr;  // the frame's, valid until it has painted
  std::optional<TextFont> font_;
};

inline Text text(std::string content) { return Text(std::move(content)); }

}  // namespace corvelin::ui
