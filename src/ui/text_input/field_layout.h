#pragma once
// The laid-out lines of an input's text: one paragraph per run between line breaks, each wrapped to the
// width (or not wrapped), stacked in rows of one line height. Laying out again after an edit shapes only
// the paragraphs that changed, so typing into a long text costs the paragraph typed into.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/elements/text_element.h"
#include "ui/style/geometry.h"
#include "ui/text/line_cache.h"

namespace corvelin::ui {

// A place in the rows: the row and the x of a caret there, from the text's top left.
struct RowPlace {
  std::size_t row = 0;
  float x = 0;
};

class FieldLayout {
 public:
  // Lays the text out in the font, wrapped to `width` when there is one.
  void update(std::string_view text, const TextFont& font, std::optional<float> width);

  std::size_t rows() const { return first_row_.empty() ? 1 : first_row_.back(); }
  float line_height() const { return line_height_; }
  // The widest line.
  float width() const;

  // Where the caret before byte `offset` stands; at a wrap it stands at the start of the later row.
  RowPlace place_of(std::size_t offset) const;
  // The byte offset of the caret place nearest to a point given from the text's top left.
  std::size_t offset_at(Point point) const;
  // The caret place in the row `row` nearest to x.
  std::size_t offset_in_row(std::size_t row, float x) const;

  // The line shown in a row, with the byte offset of its paragraph.
  struct Row {
    ShapedLine line;
    std::size_t paragraph_start = 0;
  };
  Row row(std::size_t row) const;

 private:
  struct Paragraph {
    std::string text;
    ShapedLines lines;
  };

  std::size_t paragraph_of_row(std::size_t row) const;
  std::size_t paragraph_of_offset(std::size_t offset) const;

  FontId font_{};
  float font_size_ = -1;
  float line_height_ = 0;
  std::optional<float> width_;
  std::string text_;  // as last laid out
  std::vector<Paragraph> paragraphs_;
  std::vector<std::size_t> starts_;     // each paragraph's byte offset
  std::vector<std::size_t> first_row_;  // each paragraph's first row, and the row count last
};

}  // namespace corvelin::ui
