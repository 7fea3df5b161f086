#pragma once
// The zoom window a media layer shows inside its source's crop, and the map that draws it onto its box.

#include <optional>

#include "core/geometry/rect.h"
#include "core/look/zoom_state.h"
#include "media/image/geometry.h"

namespace corvelin::zoom_resolver {

// The part of `rect` (the source's crop in pixels, of a `width` by `height` source) that the zoom shows;
// `rect` itself without a zoom.
Rect window(const std::optional<ZoomState>& zoom, const Rect& rect, double width, double height);

// The uniform scale by the width ratio that brings `window`'s top-left corner onto `box`'s; the identity for
// a window without a usable width or height.
image::Affine pane_map(const Rect& window, const Rect& box);

}  // namespace corvelin::zoom_resolver
