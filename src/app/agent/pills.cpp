/*
 * Works out where a reference sits in wrapped text and builds the chips for the references
 * attached to a message. For the boxes, the range is walked one character at a time, each caret
 * position is looked up in the laid-out lines, and positions of equal height are merged into one
 * box. The chips hold no state: clicks go to the callbacks handed in with the row, and the owner
 * makes the change.
 */
#include "app/agent/pills.h"

#include <fmt/format.h>

#include <optional>
#include <utility>

#include "app/controls/buttons.h"
#include "core/json/utf8.h"
#include "core/numeric/saturating.h"
#include "ui/elements/text_element.h"

namespace corvelin::app::agent_view {

namespace {

// The caret position before the byte: on the first line holding it, so the end of a wrapped line is
// where that line's text stops rather than the start of the next.
std::optional<ui::Point> position_of(const TextLayout& layout, std::size_t index) {
  if (!layout.lines) return std::nullopt;
  for (std::size_t row = 0; row < layout.lines->size(); ++row) {
    const ui::ShapedLine& line = (*layout.lines)[row];
    // Both ends count, so an index at a wrap can belong to two lines; the search runs from the top
    // and the earlier one wins.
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
      // Comparing floats exactly works because every caret of a row gets its height from the same
      // sum.
      if (!boxes.empty() && boxes.back().origin.y == at->y) {
        boxes.back().size.width = at->x - boxes.back().origin.x;
      } else {
        // The caret at a wrap was put on the line before, so the first one found on a new line is
        // already past a character. Starting the box there would leave that character uncovered.
        const float left = boxes.empty() ? at->x : layout.origin.x;
        boxes.push_back(ui::Bounds{{left, at->y}, {at->x - left, layout.line_height}});
      }
    }
    // Stops before decoding, which at the end of the text would have no character to read.
    if (i == end) break;
    utf8::decode_next(text, i);
  }
  // An empty range leaves one box without width, which goes here.
  std::erase_if(boxes, [](const ui::Bounds& box) { return !(box.size.width > 0); });
  return boxes;
}

ui::Div agent_pill_chip(std::string id, std::string label, std::shared_ptr<controls::NamedMarks> registry) {
  ui::Div chip = ui::div()
                     .id(id)
                     .flex()
                     .flex_row()
                     .items_center()
                     .gap(6)
                     .h(22)
                     .padding_x(8)
                     .rounded(6)
                     .border(1)
                     .border_colour(ui::rgb(0x262626))
                     .bg(ui::rgb(0x1F1F1F))
                     .cursor(ui::CursorStyle::pointing_hand)
                     .child(controls::named_mark(id, std::move(registry)))
                     .child(ui::div().text_size(11).text_colour(ui::rgb(0xD4D4D4)).child(ui::text(std::move(label))))
                     .child(controls::icon("icons/close.svg", ui::rgb(0x8A8A8A)).size(12));
  return chip;
}

std::string pill_label(const agent::refs::Link& link, const Project& project, const timeline::Lanes& lanes) {
  if (const std::optional<agent::refs::Target> target = agent::refs::resolve(link, project, lanes))
    return target->label;
  return link.plain_text();
}

std::string comment_chip_label(double seconds) {
  // clock_text() is given whole milliseconds: 65.4 s becomes 65,400.
  return fmt::format("Comment at {}", agent::refs::clock_text(round_half_away<std::int64_t>(seconds * 1000.0)));
}

std::optional<ui::Div> chip_row(ChipRow row, std::shared_ptr<controls::NamedMarks> registry) {
  if (!row.comment && row.labels.empty()) return std::nullopt;
  ui::Div chips = ui::div().w_full().flex().flex_row().flex_wrap().gap(4);
  if (row.comment) {
    chips.child(agent_pill_chip("agent-comment-chip", comment_chip_label(*row.comment), registry)
                    .on_click([end = row.end_comment](const ui::ClickEvent&, ui::Window& window) {
                      if (end) end(window);
                    }));
  }
  for (std::size_t i = 0; i < row.labels.size(); ++i) {
    // The index is the pill's place when the row was built. Once a pill is removed the later ones
    // move down, so the row must be built again before its next click.
    chips.child(agent_pill_chip(fmt::format("agent-composer-pill-{}", i), std::move(row.labels[i]), registry)
                    .on_click([remove = row.remove_pill, i](const ui::ClickEvent&, ui::Window& window) {
                      if (remove) remove(i, window);
                    }));
  }
  return chips;
}

}  // namespace corvelin::app::agent_view
