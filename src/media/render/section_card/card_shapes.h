#pragma once
// The section card's wipe and band shapes: a four-corner shape as path commands and as a coverage plane.

#include <array>
#include <cstdint>
#include <vector>

#include "core/geometry/point.h"
#include "media/text/path_raster.h"

namespace corvelin::section_card {

// Corners with y growing upwards from the bottom edge of a frame `height` pixels high.
using Corners = std::array<Point, 4>;

// Move to the first corner, lines to the other three, close; in pixel space (y downwards) as 32-bit floats.
std::vector<text::PathCommand> polygon(double height, const Corners& corners);

// The shape's anti-aliased coverage, one factor in 0..1 per pixel, rows from the top.
std::vector<float> mask(std::uint32_t width, std::uint32_t height, const Corners& corners);

}  // namespace corvelin::section_card
