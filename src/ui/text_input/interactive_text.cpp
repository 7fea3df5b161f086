/*
 * Finds which character range of a wrapped text lies under a window point and turns mouse events
 * into click and hover calls. The steps depend on each other: request_layout fetches the state and
 * font, prepaint records the content box and font runs, and paint hands copies of these to the
 * mouse listeners. The pressed and hovered ranges live in the state kept under the element's id,
 * so a press in one frame can meet its release in a later one.
 */
#include "ui/text_input/interactive_text.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "ui/window/window.h"

namespace corvelin::ui {

// inner_ is built from the member text_, since the parameter has been moved from by then; this
// relies on text_ being declared before inner_.
InteractiveText::InteractiveText(ElementId id, std::string text, std::vector<TextRange> ranges)
    : id_(std::move(id)), text_(std::move(text)), ranges_(std::move(ranges)), inner_(text_) {}

NodeId InteractiveText::request_layout(ElementContext& cx, NodeId parent) {
  // Opened before the state is fetched, so that the state is found under this element's id.
  const ElementContext::Scope scope(cx, id_, {});
  state_ = &cx.state<State>();
  font_ = TextFont::of(cx.text_style(), LineCache::shared().system());
  no_wrap_ = cx.text_style().no_wrap;
  node_ = inner_.request_layout(cx, parent);
  return node_;
}

void InteractiveText::prepaint(PrepaintContext& cx) {
  inner_.prepaint(cx);
  content_ = cx.tree().content_bounds(node_);
  // The frame's style is gone by the time a click arrives: keep the fonts the lines were shaped in.
  font_runs_ = inner_.font_runs();
  if (laid_out_ && font_) laid_out_(LaidOutText{lines(), font_->line_height, content_.origin});
}

// Needs font_ to be set. Text, runs, font and width must match what inner_ paints, or points would
// resolve to the wrong characters.
ShapedLines InteractiveText::lines() const {
  return text_lines(LineCache::shared(), text_, font_runs_, *font_,
                    no_wrap_ ? std::nullopt : std::optional<float>(content_.size.width));
}

std::optional<std::size_t> InteractiveText::range_at(Point point) const {
  if (!font_ || font_->line_height <= 0) return std::nullopt;
  if (point.x < content_.origin.x || point.y < content_.origin.y || point.y >= content_.bottom()) return std::nullopt;
  const ShapedLines laid_out = lines();
  const float y = point.y - content_.origin.y;
  // With a line height of 12, a point 30 below the top gives 2.5 and so row 2.
  const auto row = static_cast<std::size_t>(std::max(0.0f, y / font_->line_height));
  if (row >= laid_out->size()) return std::nullopt;
  const ShapedLine& line = (*laid_out)[row];
  const float x = point.x - content_.origin.x;
  // Tested against the row's own width, so the blank space after a short row hits nothing.
  if (x < 0 || x >= line.width()) return std::nullopt;
  // The character under the point begins where the longest start of the line left of it ends.
  const std::size_t at = line.end_within(x);
  for (std::size_t i = 0; i < ranges_.size(); ++i) {
    // Ends are exclusive, so {6, 10} does not cover offset 10; where ranges overlap, the earliest
    // in the list wins.
    if (ranges_[i].start <= at && at < ranges_[i].end) return i;
  }
  return std::nullopt;
}

void InteractiveText::paint(PaintContext& cx) {
  inner_.paint(cx);
  Window* window = cx.window();
  if (window == nullptr || (!click_ && !hover_)) return;
  // The listeners hold copies: the element is gone by the time they run.
  auto self = std::make_shared<InteractiveText>(id_, text_, ranges_);
  // Together with the text and ranges, these are the fields range_at reads; another field it comes
  // to depend on must be copied here as well.
  self->font_ = font_;
  self->font_runs_ = font_runs_;
  self->no_wrap_ = no_wrap_;
  self->content_ = content_;
  State* state = state_;
  auto click = click_;
  auto hover = hover_;
  window->on_mouse_event(
      MouseListener<MouseDownEvent>([self, state](const MouseDownEvent& event, DispatchPhase phase, Window&) {
        if (phase != DispatchPhase::bubble || event.button != MouseButton::left) return;
        state->pressed = self->range_at(event.position);
      }));
  window->on_mouse_event(
      MouseListener<MouseUpEvent>([self, state, click](const MouseUpEvent& event, DispatchPhase phase, Window& w) {
        if (phase != DispatchPhase::bubble || event.button != MouseButton::left) return;
        // Any left release that arrives here clears the press, even off the ranges, so a later
        // release cannot complete an old click.
        const std::optional<std::size_t> pressed = std::exchange(state->pressed, std::nullopt);
        if (pressed && click && self->range_at(event.position) == pressed) click(*pressed, w);
      }));
  window->on_mouse_event(
      MouseListener<MouseMoveEvent>([self, state, hover](const MouseMoveEvent& event, DispatchPhase phase, Window& w) {
        if (phase != DispatchPhase::bubble) return;
        const std::optional<std::size_t> now = self->range_at(event.position);
        // Moves within one range stay silent; going straight from one range to another reports
        // only the new one.
        if (now == state->hovered) return;
        state->hovered = now;
        if (hover) hover(now, w);
      }));
}

}  // namespace corvelin::ui
