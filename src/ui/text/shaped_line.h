#pragma once
// A line of text as the text system laid it out: its width and its height above and below the baseline,
// its glyphs in runs of one font, and the way between byte offsets of the text and x positions. Lines
// are cheap handles to shared, unchanging data: copying one copies a pointer.

#include <cstddef>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "ui/style/colour.h"
#include "ui/style/geometry.h"
#include "ui/text/font.h"

namespace corvelin::ui {

class Painter;

struct ShapedGlyph {
  GlyphId id = 0;
  Point position;  // from the line's origin on its baseline, in logical pixels

  friend bool operator==(const ShapedGlyph&, const ShapedGlyph&) = default;
};

struct ShapedRun {
  FontId font;
  std::vector<ShapedGlyph> glyphs;

  friend bool operator==(const ShapedRun&, const ShapedRun&) = default;
};

namespace detail {
struct QtLine;  // the Qt layout behind a line, in text/qt_text.h
}

struct ShapedLineData {
  float font_size = 0;
  float width = 0;
  float ascent = 0;       // above the baseline
  float descent = 0;      // below it, positive
  std::size_t start = 0;  // the bytes of the laid-out text the line shows
  std::size_t end = 0;
  std::vector<ShapedRun> runs;
  std::shared_ptr<const detail::QtLine> qt;
};

class ShapedLine {
 public:
  ShapedLine() = default;
  explicit ShapedLine(std::shared_ptr<const ShapedLineData> data) : data_(std::move(data)) {}

  float font_size() const { return data_ ? data_->font_size : 0; }
  float width() const { return data_ ? data_->width : 0; }
  float ascent() const { return data_ ? data_->ascent : 0; }
  float descent() const { return data_ ? data_->descent : 0; }
  // Byte offsets into the laid-out text (the text given, with invalid UTF-8 replaced).
  std::size_t start() const { return data_ ? data_->start : 0; }
  std::size_t end() const { return data_ ? data_->end : 0; }
  std::size_t length() const { return end() - start(); }
  std::span<const ShapedRun> runs() const {
    return data_ ? std::span<const ShapedRun>(data_->runs) : std::span<const ShapedRun>();
  }

  // The bytes the line shows.
  std::string_view text() const;

  // The x of the caret before the character at byte `index` (clamped to the line; an offset inside a
  // character or cluster goes to its boundary), from the line's origin.
  float x_for_index(std::size_t index) const;
  // The byte offset of the caret position nearest to x.
  std::size_t index_for_x(float x) const;
  // The end of the longest start of the line that ends at or before x.
  std::size_t end_within(float x) const;

  // Where the baseline lies below the top of a line box `line_height` high: the line's own height is
  // centred in it.
  float baseline(float line_height) const { return (line_height - ascent() - descent()) / 2 + ascent(); }

  // Draws the glyphs in the colour with the line box's top left at `origin`.
  void paint(Painter& painter, Point origin, float line_height, Hsla colour) const;

  const ShapedLineData* data() const { return data_.get(); }

 private:
  std::shared_ptr<const ShapedLineData> data_;
};

}  // namespace corvelin::ui
