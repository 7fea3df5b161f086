#pragma once
// Reference pills: where a reference drawn inside wrapped chat text sits on screen, one box per line its
// words cover, so the pill can be painted behind them.

#include <string_view>
#include <vector>

#include "ui/style/geometry.h"
#include "ui/text/line_cache.h"
#include "ui/text_input/interactive_text.h"

namespace corvelin::app::agent_view {

// A text as it was laid out: its wrapped lines, their height and where the first one's top left is in
// the window.
struct TextLayout {
  ui::ShapedLines lines;
  float line_height = 0;
  ui::Point origin;
};

// The boxes, in window coordinates, covering the byte range (on character boundaries of the text) one
// line at a time: the first from the range's first character, every later one from the layout's left
// edge; none for an empty range or one the layout does not hold.
std::vector<ui::Bounds> pill_boxes(const TextLayout& layout, std::string_view text, ui::TextRange range);

}  // namespace corvelin::app::agent_view
