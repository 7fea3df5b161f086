#pragma once
// Scrolling. An element whose style scrolls its overflow moves what it holds by an offset kept in a
// scroll handle: the view's own (`div().track_scroll(handle)`), so that it can read and set it, or the
// element's, kept under its id. Offsets are 0 or negative and the largest offset positive: a list
// scrolled to its end has offset -max. The wheel moves the innermost container under the pointer that
// can still move that way; a thin thumb shows over a container whose content overflows it.
//
//   div().id("rows").flex_col().overflow_y_scroll().track_scroll(handle).children(rows)

#include <memory>

#include "ui/style/geometry.h"

namespace corvelin::ui {

class ScrollHandle {
 public:
  ScrollHandle();

  // As of the last layout, or as set since.
  Point offset() const;
  // Applied at the next layout, clamped there between the largest offset and 0 (NaN reads as 0).
  void set_offset(Point offset);
  // The largest offset in each axis, positive, as of the last layout.
  Size<float> max_offset() const;
  // Scrolls to the end of the vertical axis at the next layout.
  void scroll_to_end();
  // The container's bounds at the last layout, in window coordinates.
  Bounds bounds() const;

  // The part of the content that may be in view at the next layout, in points down from the content's top,
  // for a view that builds only what lies near it: from the offset, as tall as the container was at the last
  // layout and grown by as much as the window (`window_height` now) has grown since; as tall as the window
  // before any layout. The container notes the span, and where its layout then shows more of the content
  // than it (a panel made taller, the offset clamped) it asks its window for another frame, which builds
  // from the new span.
  struct Seen {
    float top = 0;
    float bottom = 0;
  };
  Seen seen(float window_height);

  // Two handles are the same when they share their offsets.
  friend bool operator==(const ScrollHandle& a, const ScrollHandle& b) { return a.state_ == b.state_; }

 private:
  friend struct ScrollInternals;
  struct State;

  std::shared_ptr<State> state_;
};

}  // namespace corvelin::ui
