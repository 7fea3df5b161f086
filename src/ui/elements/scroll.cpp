/*
 * Keeps a scrolling element's offset and limits in one State that copies of a handle share, and
 * paints its thumbs from it. In a frame, `seen` may first note the span a view builds, `lay_out`
 * hands the wanted offset to the layout tree, `read_back` replaces it with the clamped one and the
 * new limits, and `paint_thumbs` draws from those. Between frames the wheel clamps against the
 * last layout's limits, while `set_offset` and `scroll_to_end` leave clamping to the next layout.
 */
#include "ui/elements/scroll.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

#include "ui/element_tree/element.h"
#include "ui/elements/scroll_internals.h"
#include "ui/paint/painter.h"
#include "ui/style/style.h"
#include "ui/theme/theme.h"
#include "ui/window/window.h"

namespace corvelin::ui {
namespace {

// A wheel notch moves this far.
constexpr float kLineHeight = 20;
constexpr float kThumbWidth = 4;
constexpr float kThumbInset = 2;
constexpr float kThumbMinLength = 16;

// NaN goes first because std::clamp would pass it through, and a negative `largest` counts as 0 so
// that the lower bound does not exceed the upper. With `largest` 500, -560 gives -500 and 40 gives
// 0.
float clamped(float offset, float largest) {
  if (std::isnan(offset)) return 0;
  return std::clamp(offset, -std::max(largest, 0.0f), 0.0f);
}

}  // namespace

struct ScrollHandle::State {
  Point offset;
  Size<float> max;
  Bounds bounds;
  float window_height = 0;  // of the window at the last layout
  bool to_end = false;
  std::optional<Seen> asked;  // the span last given since the last layout
};

ScrollHandle::ScrollHandle() : state_(std::make_shared<State>()) {}

Point ScrollHandle::offset() const { return state_->offset; }

// The later of this and `scroll_to_end` wins on the vertical axis. The value is kept unclamped, so
// `offset()` gives back -1000 as it is until a layout is read back.
void ScrollHandle::set_offset(Point offset) {
  state_->offset = {std::isnan(offset.x) ? 0.0f : offset.x, std::isnan(offset.y) ? 0.0f : offset.y};
  state_->to_end = false;
}

Size<float> ScrollHandle::max_offset() const { return state_->max; }

void ScrollHandle::scroll_to_end() { state_->to_end = true; }

Bounds ScrollHandle::bounds() const { return state_->bounds; }

ScrollHandle::Seen ScrollHandle::seen(float window_height) {
  State& s = *state_;
  const float top = std::max(0.0f, -s.offset.y);
  float height = window_height;
  // No container outgrows its window, and one laid out can only have grown with it or by a change of the
  // layout around it, which its layout reports.
  if (s.bounds.size.height > 0 && s.window_height > 0) {
    // A container 100 high in a window grown from 100 to 250 may now be 250 high; in one shrunk to
    // 40 it is taken as 40.
    height = std::min(window_height, s.bounds.size.height + std::max(0.0f, window_height - s.window_height));
  }
  s.asked = Seen{top, top + height};
  return *s.asked;
}

void ScrollInternals::lay_out(LayoutTree& tree, NodeId node, const ScrollHandle& handle) {
  ScrollHandle::State& s = *handle.state_;
  Point offset = s.offset;
  // The end is not known until the content is laid out, so this asks for more than there can be
  // and `read_back` picks up the clamped offset.
  if (s.to_end) offset.y = -std::numeric_limits<float>::infinity();
  // Spent on one layout; left set, it would pull the content back to the end every frame.
  s.to_end = false;
  tree.set_scroll(node, offset);
}

bool ScrollInternals::read_back(const LayoutTree& tree, NodeId node, const ScrollHandle& handle, float window_height) {
  ScrollHandle::State& s = *handle.state_;
  s.offset = tree.scroll_offset(node);
  s.max = tree.max_scroll(node);
  s.bounds = tree.bounds(node);
  s.window_height = window_height;
  // Taken once, so that a layout with no `seen` before it has nothing to compare with and asks for
  // no frame.
  const std::optional<ScrollHandle::Seen> asked = std::exchange(s.asked, std::nullopt);
  if (!asked) return false;
  // Half a point either way is rounding, not content left unbuilt.
  const float top = std::max(0.0f, -s.offset.y);
  return top < asked->top - 0.5f || top + s.bounds.size.height > asked->bottom + 0.5f;
}

Interactivity::Registration ScrollInternals::wheel(std::shared_ptr<ScrollHandle> cell, bool x, bool y) {
  return [cell = std::move(cell), x, y](InputFrame& frame, const Hitbox& hitbox, const InteractionKey&) {
    // The handle in `cell` is read here, when the frame registers its listeners, because the
    // element may still swap it after `wheel` returns. The listener shares the State itself and
    // keeps it alive.
    frame.on_mouse_event<ScrollWheelEvent>(
        [state = cell->state_, hitbox, x, y](const ScrollWheelEvent& e, DispatchPhase phase, Window& window) {
          if (phase != DispatchPhase::bubble || !hitbox.is_hovered(window)) return;
          const Point delta = e.delta.pixels(kLineHeight);
          const Point before = state->offset;
          Point after = before;
          if (x) after.x = clamped(before.x + delta.x, state->max.width);
          if (y) after.y = clamped(before.y + delta.y, state->max.height);
          // A container that cannot move that way leaves the wheel to the one around it.
          if (after == before) return;
          state->offset = after;
          state->to_end = false;
          window.stop_propagation();
          window.refresh();
        });
  };
}

void ScrollInternals::paint_thumbs(PaintContext& cx, const Style& style, NodeId node, const ScrollHandle& handle) {
  const ScrollHandle::State& s = *handle.state_;
  const Bounds& outer = cx.tree().bounds(node);
  const Edges<float>& border = style.border_widths;
  const auto width = [](float w) { return w > 0 ? w : 0.0f; };
  const Bounds view{{outer.origin.x + width(border.left), outer.origin.y + width(border.top)},
                    {outer.size.width - width(border.left) - width(border.right),
                     outer.size.height - width(border.top) - width(border.bottom)}};
  const Theme& colours = theme(cx.window());
  const auto thumb = [&](float track, float max, float offset) {
    // The thumb takes about the share of the track that the view takes of the content, but no less
    // than 16 unless the track is shorter. A track of 96 with `max` 500 gives 15.5, raised to 16;
    // at offset -250 the thumb starts halfway along the 80 left, at 40.
    const float length = std::max(track * track / (track + max), std::min(kThumbMinLength, track));
    const float start = max > 0 ? (track - length) * (-offset / max) : 0;
    return std::pair{start, length};
  };
  Quad quad;
  quad.background = solid(colours.scrollbar_thumb);
  quad.corner_radii = {kThumbWidth / 2, kThumbWidth / 2, kThumbWidth / 2, kThumbWidth / 2};
  if (style.overflow_y == Overflow::scroll && s.max.height > 0.5f) {
    const float track = view.size.height - 2 * kThumbInset;
    const auto [start, length] = thumb(track, s.max.height, s.offset.y);
    quad.bounds = {{view.right() - kThumbInset - kThumbWidth, view.origin.y + kThumbInset + start},
                   {kThumbWidth, length}};
    cx.painter().paint_quad(quad);
  }
  if (style.overflow_x == Overflow::scroll && s.max.width > 0.5f) {
    const float track = view.size.width - 2 * kThumbInset;
    const auto [start, length] = thumb(track, s.max.width, s.offset.x);
    quad.bounds = {{view.origin.x + kThumbInset + start, view.bottom() - kThumbInset - kThumbWidth},
                   {length, kThumbWidth}};
    cx.painter().paint_quad(quad);
  }
}

}  // namespace corvelin::ui
