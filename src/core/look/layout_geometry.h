#pragma once
// Layout values turned into places on a picture: the rectangle of a framed pane, the two panes of a
// split, the sources an arrangement shows and the arrangement cut down to the sources a take has. The
// functions work in the unit of the content rectangle they are given (pixels in the frame composer).

#include <utility>
#include <vector>

#include "core/geometry/rect.h"
#include "core/look/layout.h"

namespace corvelin {

// Which picture sources the take at hand has.
struct AvailableSources {
  bool screen = false;
  bool camera = false;
  bool visual = false;

  bool has(LayoutSource source) const;

  friend bool operator==(const AvailableSources&, const AvailableSources&) = default;
};

// The frame's rectangle inside `content`. Content without a positive, finite size gives an empty
// rectangle at the origin; out-of-range frame values are clamped on the way.
Rect rect(const LayoutFrame& frame, const Rect& content);

// The first and the second pane of the split (sanitised first); a pane with its own frame takes that
// frame's rectangle in the whole content instead of its share.
std::pair<Rect, Rect> rects(const LayoutSplit& split, const Rect& content);

// The sources the arrangement draws, each once, in the order screen, camera, visual: the split's two
// when there is a split, else the base and the overlay's source.
std::vector<LayoutSource> sources(const LayoutArrangement& arrangement);

// A sanitised copy that draws only available sources: a split missing a source becomes its remaining
// source full size; an overlay without its source is dropped; a missing base is replaced by the
// overlay's source, then the screen, then the camera (never by a visual), without frame or overlay.
LayoutArrangement available(const LayoutArrangement& arrangement, AvailableSources av);

}  // namespace corvelin
