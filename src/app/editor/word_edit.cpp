// Where the one-line field over a transcript word goes, and the hint it shows.

#include "app/editor/word_edit.h"

#include <algorithm>

#include "app/timeline/geometry.h"
#include "app/transcript/reading_layout.h"

namespace corvelin::app::editor {

std::optional<FieldPlace> reading_field_place(const transcript::ReadingLayout& layout, const std::vector<float>& widths,
                                              std::size_t index, ui::Point origin, double offset) {
  if (index >= layout.xs.size() || layout.lines.empty()) return std::nullopt;
  const auto after =
      std::upper_bound(layout.lines.begin(), layout.lines.end(), index,
                       [](std::size_t i, const transcript::ReadingLine& line) { return i < line.first; });
  if (after == layout.lines.begin()) return std::nullopt;
  const transcript::ReadingLine& line = *(after - 1);
  if (line.last < index) return std::nullopt;
  const float width = index < widths.size() ? widths[index] : 0.0f;
  const double x = origin.x + layout.xs[index];
  const double y = origin.y + line.y - offset + 10;
  // The net top is 5 above the line's y. The width stays at 180 until the word is wider than 132;
  // a word of 200 gets 248.
  return FieldPlace{static_cast<float>(x - 8), static_cast<float>(y - 15), std::max(width + 48.0f, 180.0f)};
}

FieldPlace lane_field_place(const timeline::Viewport& viewport, const std::vector<float>& widths, std::size_t index,
                            double start_seconds, ui::Point origin) {
  // Widths are scaled by 5/6 for the lane: 120 counts as 100.
  const float width = (index < widths.size() ? widths[index] : 0.0f) * 5.0f / 6.0f;
  const double x = origin.x + viewport.x_of(start_seconds);
  const double y = origin.y + 54 + 15;
  return FieldPlace{static_cast<float>(x - 8), static_cast<float>(y - 15), std::max(width + 48.0f, 180.0f)};
}

std::string word_field_hint(const std::string* heard) {
  // Only a null pointer means the word wasn't fixed before; an empty string is still quoted.
  if (heard) return "Heard \u201c" + *heard + "\u201d. Enter fixes it, Esc leaves it.";
  return "Enter fixes it everywhere it shows, one undo step. Esc leaves it.";
}

}  // namespace corvelin::app::editor
