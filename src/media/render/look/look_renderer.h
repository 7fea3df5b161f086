#pragma once
// A look's styling as image expressions: the canvas backdrop and each pane as a framed picture (fitted into its
// box, mirrored, rounded, shadowed, bordered, faded). Pane boxes are canvas pixels with y down; images are in the
// engine's space with y up.

#include <optional>

#include "core/colour/rgba.h"
#include "core/geometry/point.h"
#include "core/geometry/rect.h"
#include "core/look/canvas_style.h"
#include "media/image/image.h"
#include "media/render/geometry/look_geometry.h"
#include "media/render/geometry/pane_placement.h"

namespace corvelin {

class ImagePlates;
namespace project_folder {
class ProjectFolder;
}

namespace look_renderer {

// A drop shadow: blur radius and downward offset in pixels, opacity 0..1.
struct Shadow {
  double blur = 0;
  double offset = 0;
  double opacity = 0;
};

// The backdrop over (0, 0, width, height). Picture paths are resolved in `folder` (as given without one) and
// their plates kept in `plates` (the shared ones when null).
image::Image backdrop(const CanvasBackdrop& backdrop, const project_folder::ProjectFolder* folder, double width,
                      double height, ImagePlates* plates = nullptr);

// One pane showing `content`, over `under`.
image::Image draw(const PanePlacement& placement, const image::Image& content, const image::Image& under,
                  const LookGeometry& geometry, double opacity);
// The mask placed as `draw` places content, only rounded.
image::Image draw_mask(const PanePlacement& placement, const image::Image& mask, const LookGeometry& geometry);

// Building blocks. Look colours are sRGB and are converted to the working encoding where noted.
image::Image solid(const RGBA& colour, const Rect& rect);  // converted
// From `first` at p0 to `second` at p1 (canvas coordinates, y down, of `rect`); converted.
image::Image gradient(const Point& p0, const Point& p1, const RGBA& first, const RGBA& second, const Rect& rect);
image::Image rounded_rect(const Rect& box, const RGBA& colour, double radius);  // the colour as given
image::Image round(const image::Image& image, const Rect& box, double radius);
std::optional<image::Image> inset_border(const Rect& box, const ItemFraming& framing, double radius, double width,
                                         double height);
image::Image shadow_image(const Rect& box, const Shadow& shadow, const Rect& clip, double radius);
image::Image scale(const image::Image& image, const Rect& box);
image::Image center_crop(const image::Image& image, double aspect);
// The part of the picture inside a window (fractions, origin top-left).
image::Image cropped(const image::Image& image, const std::optional<Rect>& window);

// A window (fractions of a picture, origin top-left) as pixels of the picture's standardised extent.
Rect window_in(const Rect& extent, const Rect& window);
// A box of canvas pixels (y down) on a canvas `height` high, in image space.
Rect image_box(const Rect& box, double height);

}  // namespace look_renderer
}  // namespace corvelin
