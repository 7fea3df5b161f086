#pragma once
// Wrapped text whose character ranges take clicks and hover: a transcript whose words jump the playhead,
// a note with links. It is set in the text style around it, as plain text is, and needs an id, under
// which it keeps the range pressed and the range hovered between frames.
//
//   interactive_text("words", text, ranges).on_click([](std::size_t range, Window&) { ... })
//
// A range is clicked when the button goes down and comes up over characters of that same range.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ui/element_tree/element.h"
#include "ui/elements/text_element.h"

namespace corvelin::ui {

// Where a text's lines went in the window: for what is drawn over them.
struct LaidOutText {
  ShapedLines lines;
  float line_height = 0;
  Point origin;  // the top left of the first line
};

class InteractiveText final : public Element {
 public:
  InteractiveText(ElementId id, std::string text, std::vector<TextRange> ranges);

  // The left button pressed and released on the same range; its index in the ranges.
  InteractiveText&& on_click(std::function<void(std::size_t range, Window& window)> listener) {
    click_ = std::move(listener);
    return std::move(*this);
  }
  // Sets stretches of the text apart, as Text::runs does; the ranges follow the text as set.
  InteractiveText&& runs(std::vector<TextRun> runs) {
    inner_.runs(std::move(runs));
    return std::move(*this);
  }
  // Told, before anything paints, where the lines lie this frame.
  InteractiveText&& on_laid_out(std::function<void(const LaidOutText&)> listener) {
    laid_out_ = std::move(listener);
    return std::move(*this);
  }
  // The pointer came over a range, or left the last one (none).
  InteractiveText&& on_hover(std::function<void(std::optional<std::size_t> range, Window& window)> listener) {
    hover_ = std::move(listener);
    return std::move(*this);
  }

  NodeId request_layout(ElementContext& cx, NodeId parent) override;
  void prepaint(PrepaintContext& cx) override;
  void paint(PaintContext& cx) override;

  // Kept under the element's id.
  struct State {
    std::optional<std::size_t> pressed;
    std::optional<std::size_t> hovered;
  };

 private:
  // The range under a point of the window, if any.
  std::optional<std::size_t> range_at(Point point) const;
  // As laid out in the last prepaint.
  ShapedLines lines() const;

  ElementId id_;
  std::string text_;
  std::vector<TextRange> ranges_;
  Text inner_;
  std::function<void(std::size_t, Window&)> click_;
  std::function<void(std::optional<std::size_t>, Window&)> hover_;
  std::function<void(const LaidOutText&)> laid_out_;
  std::optional<TextFont> font_;
  std::vector<FontRun> font_runs_;
  bool no_wrap_ = false;
  State* state_ = nullptr;  // the frame's
  Bounds content_{};
};

inline InteractiveText interactive_text(ElementId id, std::string text, std::vector<TextRange> ranges) {
  return InteractiveText(std::move(id), std::move(text), std::move(ranges));
}

}  // namespace corvelin::ui
