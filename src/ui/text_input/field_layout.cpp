/*
 * Turns text into wrapped lines and maps between byte offsets, rows and points. update keeps a
 * copy of the text and, for the same font and width, replaces only the paragraphs an edit touched,
 * then renumbers from there on. The two index tables, paragraph starts and first rows, rise in
 * step with the paragraphs, and the lookups search them by bisection. Before the first update the
 * lookups answer with zeros or an empty row.
 */
#include "ui/text_input/field_layout.h"

#include <algorithm>
#include <cmath>

namespace corvelin::ui {

void FieldLayout::update(std::string_view text, const TextFont& font, std::optional<float> width) {
  // The check for no paragraphs forces the first layout even for an empty text, which still gets
  // one empty paragraph and so a row for the caret.
  const bool same_setting = font.font == font_ && font.size == font_size_ && font.line_height == line_height_ &&
                            width == width_ && !paragraphs_.empty();
  if (same_setting && text == text_) return;
  font_ = font.font;
  font_size_ = font.size;
  line_height_ = font.line_height;
  width_ = width;

  // Only the paragraphs holding the bytes an edit changed are laid out again: the text alike at both
  // ends is found byte by byte, which is much cheaper than shaping.
  std::size_t first = 0;
  std::size_t last = 0;  // the paragraphs [first, last] are replaced
  std::size_t from = 0;  // the byte the first of them starts at
  std::size_t old_end = text_.size();
  if (same_setting) {
    const std::size_t shorter = std::min(text.size(), text_.size());
    const std::size_t front = static_cast<std::size_t>(
        std::mismatch(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(shorter), text_.begin()).first -
        text.begin());
    // The matching tail may not overlap the matching front, or repeated characters would be
    // counted twice: from "aa" to "aaa" the front takes both old bytes and leaves none for the
    // tail.
    std::size_t back = 0;
    while (back < shorter - front && text[text.size() - 1 - back] == text_[text_.size() - 1 - back]) ++back;
    first = paragraph_of_offset(front);
    // Found in the old text, so that paragraphs merged by an edit are all replaced. From "a\nb" to
    // "ab", the front is 1 and the tail 1, which gives old paragraphs 0 to 1, and one new
    // paragraph takes their place.
    last = paragraph_of_offset(text_.size() - back);
    from = starts_[first];
    old_end = starts_[last] + paragraphs_[last].text.size();
  } else {
    paragraphs_.clear();
  }
  // The text after old_end is the same in both versions, so the end of the changed stretch only
  // shifts by the difference in size.
  const std::size_t new_end = old_end + text.size() - text_.size();

  std::vector<Paragraph> laid_out;
  LineCache& cache = LineCache::shared();
  for (std::size_t at = from;;) {
    // The search is cut off at new_end, so the loop stops with the changed stretch. A break at the
    // very end still yields an empty last paragraph.
    const std::size_t found = text.substr(0, new_end).find('\n', at);
    const std::size_t end = found == text.npos ? new_end : found;
    const std::string_view paragraph = text.substr(at, end - at);
    laid_out.push_back({std::string(paragraph), text_lines(cache, paragraph, font, width)});
    if (found == text.npos) break;
    at = found + 1;
  }
  if (paragraphs_.empty()) {
    paragraphs_ = std::move(laid_out);
  } else {
    const auto at = paragraphs_.begin() + static_cast<std::ptrdiff_t>(first);
    paragraphs_.erase(at, paragraphs_.begin() + static_cast<std::ptrdiff_t>(last) + 1);
    // begin() is taken again because the erase above invalidated the earlier iterator.
    paragraphs_.insert(paragraphs_.begin() + static_cast<std::ptrdiff_t>(first),
                       std::make_move_iterator(laid_out.begin()), std::make_move_iterator(laid_out.end()));
  }
  // Assigned only now, as the comparison and the sizes above need the old text.
  text_.assign(text);

  starts_.resize(paragraphs_.size());
  first_row_.resize(paragraphs_.size() + 1);
  // What lies before the first replaced paragraph has not moved, so its start and row still hold
  // and counting resumes from them. With a new font or width, everything is counted from 0.
  std::size_t offset = first < starts_.size() ? from : 0;
  std::size_t row = first < first_row_.size() ? first_row_[first] : 0;
  if (!same_setting) offset = row = 0;
  for (std::size_t i = same_setting ? first : 0; i < paragraphs_.size(); ++i) {
    starts_[i] = offset;
    first_row_[i] = row;
    // The extra byte is the line break, which no paragraph stores.
    offset += paragraphs_[i].text.size() + 1;
    row += paragraphs_[i].lines->size();
  }
  first_row_.back() = row;
}

float FieldLayout::width() const {
  float widest = 0;
  for (const Paragraph& paragraph : paragraphs_) {
    for (const ShapedLine& line : *paragraph.lines) widest = std::max(widest, line.width());
  }
  return widest;
}

std::size_t FieldLayout::paragraph_of_row(std::size_t row) const {
  // The last entry is the row count, not a paragraph, and is left out of the search. With first
  // rows 0 and 2 and a count of 3, row 1 falls in paragraph 0.
  const auto after = std::upper_bound(first_row_.begin(), first_row_.end() - 1, row);
  return static_cast<std::size_t>(after - first_row_.begin()) - 1;
}

std::size_t FieldLayout::paragraph_of_offset(std::size_t offset) const {
  // Finds the last paragraph starting at or before the offset, so an offset on a line break
  // belongs to the paragraph it ends.
  const auto after = std::upper_bound(starts_.begin(), starts_.end(), offset);
  return after == starts_.begin() ? 0 : static_cast<std::size_t>(after - starts_.begin()) - 1;
}

FieldLayout::Row FieldLayout::row(std::size_t row) const {
  if (paragraphs_.empty()) return {};
  row = std::min(row, rows() - 1);
  const std::size_t p = paragraph_of_row(row);
  return {(*paragraphs_[p].lines)[row - first_row_[p]], starts_[p]};
}

RowPlace FieldLayout::place_of(std::size_t offset) const {
  if (paragraphs_.empty()) return {};
  const std::size_t p = paragraph_of_offset(offset);
  // Offsets past the text land at the end of the last paragraph.
  const std::size_t within = std::min(offset - starts_[p], paragraphs_[p].text.size());
  const std::vector<ShapedLine>& lines = *paragraphs_[p].lines;
  std::size_t line = 0;
  while (line + 1 < lines.size() && lines[line + 1].start() <= within) ++line;
  return {first_row_[p] + line, lines[line].x_for_index(within)};
}

std::size_t FieldLayout::offset_in_row(std::size_t row, float x) const {
  if (paragraphs_.empty()) return 0;
  const Row shown = this->row(row);
  std::size_t index = shown.line.index_for_x(x);
  // The caret at a wrap belongs to the row below: a click past a wrapped row's end stays before its
  // last character's successor only when that is the paragraph's end.
  const std::size_t p = paragraph_of_offset(shown.paragraph_start);
  const bool wrapped = shown.line.end() < paragraphs_[p].text.size();
  // The end of a wrapped row is the same offset as the start of the next, where place_of would
  // draw the caret, so a click past the end has to give an earlier offset.
  if (wrapped && index >= shown.line.end() && shown.line.end() > shown.line.start()) {
    index = shown.line.end();
    // Step back over the last character so the caret stays on this row.
    const std::string_view line_text = shown.line.text();
    std::size_t back = line_text.size();
    do {
      // Bytes of the form 10xxxxxx continue a character, so the loop backs up to the first byte of
      // the last one. If that character takes bytes 2 to 4 of a 5-byte row, the result is 2.
      --back;
    } while (back > 0 && (static_cast<unsigned char>(line_text[back]) & 0xC0) == 0x80);
    index = shown.line.start() + back;
  }
  return shown.paragraph_start + index;
}

std::size_t FieldLayout::offset_at(Point point) const {
  if (paragraphs_.empty() || line_height_ <= 0) return 0;
  const float y = std::isfinite(point.y) ? point.y : 0;
  const std::size_t last = rows() - 1;
  // Points above the text take the first row and points below it the last. Testing y first also
  // keeps a negative float from being converted to an unsigned number. With a line height of 20, y
  // 45 gives row 2.
  const std::size_t row = y <= 0 ? 0 : std::min(static_cast<std::size_t>(y / line_height_), last);
  return offset_in_row(row, std::isfinite(point.x) ? point.x : 0);
}

}  // namespace corvelin::ui
