#include "app/agent/pills.h"

#include <optional>

#include "core/json/utf8.h"

namespace corvelin::app::agent_view {

namespace {

// The caret position before the byte: on the first line holding it, so the end of a wrapped line is
// where that line's text stops rather than the start of the next.
std::optional<ui::Point> position_of(const TextLayout& layout, std::size_t index) {
  if (!layout.lines) return std::nullopt;
  for (std::size_t row = 0; row < layout.lines->size(); ++row) {
    const ui::ShapedLine& line = (*layout.lines)[row];
    if (line.start() <= index && index <= line.end()) {
      return ui::Point{layout.origin.x + line.x_for_index(index),
                       layout.origin.y + static_cast<float>(row) * layout.line_height};
    }
  }
  return std::nullopt;
}

}  // namespace

std::vector<ui::Bounds> pill_boxes(const TextLayout& layout, std::string_view text, ui::TextRange range) {
  std::vector<ui::Bounds> boxes;
  const std::size_t end = std::min(range.end, text.size());
  for (std::size_t i = range.start; i <= end;) {
    if (const auto at = position_of(layout, i)) {
      if (!boxes.empty() && boxes.back().origin.y == at->y) {
        boxes.back().size.width = at->x - boxes.back().origin.x;
      } else {
        const float left = boxes.empty() ? at->x : layout.origin.x;
        boxes.push_back(ui::Bounds{{left, at->y}, {at->x - left, layout.line_height}});
      }
    }
    if (i == end) break;
    utf8::decode_next(text, i);
  }
  std::erase_if(boxes, [](const ui::Bounds& box) { return !(box.size.width > 0); });
  return boxes;
}

}  // namespace corvelin::app::agent_view
