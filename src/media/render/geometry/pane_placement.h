#pragma once
// One pane of a look placed on the canvas, in canvas pixels.

#include "core/geometry/rect.h"
#include "core/look/canvas_style.h"
#include "core/look/layout.h"

namespace corvelin {

enum class PanePlacementRole { Base, Split, Overlay };

struct PanePlacement {
  Rect rect;
  double corner_radius = 0;
  double zoom_weight = 1;  // share of the scene's zoom the pane shows: 1 for base and split panes, 0 for overlays
  LayoutSource source = LayoutSource::screen;
  PanePlacementRole role = PanePlacementRole::Base;
  bool fills = false;  // the source is cropped to cover `rect`; otherwise `rect` already has its aspect
  bool mirrored = false;

  // The same pane moved sideways just off a canvas `width` wide, to the nearer side (a centred camera
  // leaves to the right, anything else centred to the left), clear of its shadow.
  static PanePlacement off_canvas(const PanePlacement& placement, const CanvasStyle& canvas, double width);

  friend bool operator==(const PanePlacement&, const PanePlacement&) = default;
};

}  // namespace corvelin
