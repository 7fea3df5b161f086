#pragma once
// Text as an element of the tree. It sizes itself for the layout in the text style in force, wrapping
// to the width it is given (between words, or inside a word too long for a line) unless the style says
// not to wrap; line breaks in the text always break. It paints its lines in the style's colour, aligned
// as the style says, underlined when it says so, and a line that must not wrap and does not fit ends in
// "…" when the style asks for that (`truncate()`).
//
// Runs set stretches of the text apart: bolder, in another colour, on a background of their own.
//
//   div().child(text("Export")).child(text(name).truncate().flex_1())

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ui/elements/interactivity.h"
#include "ui/elements/styled_element.h"
#include "ui/text/font.h"
#include "ui/text/line_cache.h"

namespace corvelin::ui {

// Byte offsets into the text, end excluded.
struct TextRange {
  std::size_t start = 0;
  std::size_t end = 0;
  bool operator==(const TextRange&) const = default;
};

// A stretch of a text set apart from the rest. Where runs overlap, the later one's setting wins.
struct TextRun {
  TextRange range{};
  std::optional<float> weight{};     // CSS weight
  std::optional<Hsla> colour{};      // of the glyphs
  std::optional<Hsla> background{};  // a box behind the run's characters, one per line it covers

  friend bool operator==(const TextRun&, const TextRun&) = default;
};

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
// The same with the text in runs of fonts (of the font's size) covering it.
ShapedLines text_lines(LineCache& cache, std::string_view text, std::span<const FontRun> runs, const TextFont& font,
                       std::optional<float> width, bool words_only = false);

// The line as it shows in `width`: itself when it fits, else as much of its start as fits with "…"
// after it (spaces before the "…" dropped), or "…" alone.
ShapedLine ellipsized(LineCache& cache, const ShapedLine& line, const TextFont& font, float width);

// A styled element that sets text: it takes the text style in force where it stands, and the font that
// style sets, as it enters the walk, and sizes its box by its text. Text below and the text inputs'
// element are made this way.
template <class Self>
class TextElement : public StyledElement<Self>, private Measure {
 public:
  NodeId request_layout(ElementContext& cx, NodeId parent) override {
    const InputLayoutScope input(cx, this->id_, this->group_, this->states_.get(), this->interactivity_, this->style_);
    const ElementContext::Scope scope(cx, this->id_, this->style_.text);
    text_style_ = &cx.text_style();
    font_ = TextFont::of(*text_style_, LineCache::shared().system());
    this->node_ = cx.tree().add_node(parent, this->style_, this);
    return this->node_;
  }

 protected:
  // The content size the text takes, asked for only when the layout has left an axis open and the
  // style has a font.
  virtual Size<float> measure_text(KnownSize known, Size<AvailableSpace> available) = 0;

  const TextStyle* text_style_ = nullptr;  // the frame's, valid until it has painted
  std::optional<TextFont> font_;

 private:
  Size<float> measure(KnownSize known, Size<AvailableSpace> available) final {
    if (known.width && known.height) return {*known.width, *known.height};
    if (!font_) return {known.width.value_or(0), known.height.value_or(0)};
    return measure_text(known, available);
  }
};

class Text final : public TextElement<Text> {
 public:
  explicit Text(std::string text) : text_(std::move(text)) {}

  Text&& runs(std::vector<TextRun> runs) {
    runs_ = std::move(runs);
    return std::move(*this);
  }

  void prepaint(PrepaintContext& cx) override;
  void paint(PaintContext& cx) override;

  // Once laid out in a frame, until it has painted: the font it sets the text in, and the text's runs of
  // fonts (bolder runs in their own weight of the family), which together shape its lines.
  const std::optional<TextFont>& font() const { return font_; }
  std::vector<FontRun> font_runs() const;

 private:
  Size<float> measure_text(KnownSize known, Size<AvailableSpace> available) override;
  void paint_line(Painter& painter, const ShapedLine& line, Point origin, float line_height, Hsla colour) const;

  std::string text_;
  std::vector<TextRun> runs_;
};

inline Text text(std::string content) { return Text(std::move(content)); }

}  // namespace corvelin::ui
