#pragma once
// The zoom in force at one moment, as the Zoom track gives it to the renderer, and the part of the source
// that it shows.

#include <optional>

#include "core/geometry/point.h"
#include "core/geometry/rect.h"
#include "core/look/layout.h"

namespace corvelin {

struct ZoomState {
  std::optional<double> level;  // as the region under the moment has them
  std::optional<Point> center;
  std::optional<Rect> rect;
  double amount = 0;  // how far the zoom is in: 0 fully out, 1 fully in
  LayoutSource target = LayoutSource::screen;

  // The part of the source that shows. `bounds` is what the pane shows unzoomed (the source after its
  // crop, say) and (width, height) the whole source's size, in the same units. A rectangle gives the
  // largest magnification that still shows all of it; otherwise the level (1.5 when absent) and centre
  // (the middle when absent) apply. The window never leaves `bounds`; a size of 0 or less, or one that is
  // not finite, and a zoom that does not magnify give `bounds` back.
  Rect window(const Rect& bounds, double width, double height) const;

  friend bool operator==(const ZoomState&, const ZoomState&) = default;
};

}  // namespace corvelin
