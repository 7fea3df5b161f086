#pragma once
// The arithmetic that puts a clip's picture on the canvas, shared by the viewer, the export and the canvas
// handles so that they agree to the pixel. Layout space has its origin at the top-left corner and y down
// (the project's transforms and crops); the image engine's space has it at the bottom-left corner, y up.

#include <utility>

#include "core/geometry/rect.h"
#include "core/geometry/transform.h"
#include "media/image/geometry.h"

namespace corvelin::layer_math {

// Maps a source picture (0..source_width × 0..source_height, layout space) onto the canvas: its centre onto
// the transform's position, scaled by the transform's scale times the fit factor and turned clockwise on
// screen by its rotation. With `fit` the whole picture fits inside the canvas (a factor of 0 when a source
// size is not positive); without it the picture keeps its pixel size.
image::Affine placement(const Transform& transform, bool fit, double source_width, double source_height,
                        double canvas_width, double canvas_height);

// The same mapping between the y-up spaces of a source of `source_height` and a target of `target_height`.
image::Affine core_image(const image::Affine& t, double source_height, double target_height);

// The part of a width × height picture (layout space) that the crop keeps. Each side is clamped to 0..1;
// sides that overlap keep an empty rectangle at the near edge, never a negative one.
Rect crop_rect(const Crop& crop, double width, double height);

struct Oriented {
  image::Affine transform;
  double width = 0;
  double height = 0;
};

// A movie track's orientation transform moved so that the oriented picture starts at the origin, and the
// oriented picture's size rounded to millionths (a quarter turn of 1920 × 1080 is exactly 1080 × 1920).
Oriented orientation(const image::Affine& t, double width, double height);

// The size the viewer shows a width × height picture at: scaled down, when larger, to at most 1920 pixels on
// the longer side and 1920 × 1080 pixels in area, with even sides of at least 2. A picture with a side under
// 2 (or not finite) keeps its size.
std::pair<double, double> viewer_size(double width, double height);

}  // namespace corvelin::layer_math
