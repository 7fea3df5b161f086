#pragma once
// The geometry a look's panes are placed in: the canvas style and size of the output format, the part of the
// screen recording shown when the format fills the canvas with it, and the look's screen position. The
// functions never fail: numbers out of range are clamped and numbers that aren't finite take defaults.

#include <optional>

#include "core/geometry/rect.h"
#include "core/look/canvas_style.h"
#include "core/look/layout.h"

namespace corvelin {

// Where a pane's centre goes, as fractions of the canvas, and its scale; the default is centred and unscaled.
struct PanePosition {
  double x = 0.5;
  double y = 0.5;
  double scale = 1;
  friend bool operator==(const PanePosition&, const PanePosition&) = default;
};

struct LookGeometry {
  CanvasStyle canvas;
  std::optional<Rect> fill;  // fractions of the recording; only when smaller than the whole of it
  double width = 0;          // canvas pixels
  double height = 0;
  double screen_center_x = 0.5;
  double screen_center_y = 0.5;
  double screen_scale = 1;

  // The area inside the canvas padding and the room kept for the screen's shadow; the zero rectangle for an
  // empty canvas and the null rectangle when the inset leaves nothing.
  static Rect content_rect(const CanvasStyle& canvas, double width, double height, double scale);
  // The camera bubble's rectangle, kept `shadow` room away from the edges when there is room for it.
  static Rect bubble_rect(const LayoutBubble& bubble, double width, double height, double aspect, double shadow);
  // The largest rectangle of `aspect` (16:9 when not a positive normal number) centred in `rect`, then placed at
  // `position` unless that is the default.
  static Rect base_rect(const Rect& rect, const PanePosition& position, double aspect, double width, double height);
  // `rect`'s size scaled and centred at `position`, keeping a fifth of it on the canvas on each axis.
  static Rect placed(const Rect& rect, const PanePosition& position, double width, double height);

  friend bool operator==(const LookGeometry&, const LookGeometry&) = default;
};

// The framing that applies to a source: the visual falls back on the screen's.
const ItemFraming& framing_of(const CanvasStyle& canvas, LayoutSource source);

// Whether the rectangle has a width and a height that are neither zero nor NaN (a null rectangle may).
bool has_area(const Rect& r);

// The aspect to fit with: `aspect` when it is a positive normal number, else 16:9.
double usable_aspect(double aspect);

}  // namespace corvelin
