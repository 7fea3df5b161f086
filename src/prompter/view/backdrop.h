#pragma once
// The video behind the script in the "Capture" mode: the held shared surface drawn to fill the window (cut at
// the longer side, as aspect-fill does), at the overlay's video opacity over the background colour.

#include <cstdint>

#include "core/prompter_video/surface.h"
#include "ui/element_tree/element.h"
#include "ui/image/surface.h"
#include "ui/style/geometry.h"

namespace corvelin::prompter {

// The surface as a picture the toolkit draws. BGRA and full-range pictures are read where they lie (the
// picture keeps a reference to the surface); a video-range picture is expanded to full range into a copy of
// its own. None for an empty surface or another format.
ui::SharedPixelBuffer backdrop_picture(const prompter_video::Surface& surface);

// The box a picture of that size fills the bounds with, centred and cut at the longer side.
ui::Bounds aspect_fill(float picture_width, float picture_height, const ui::Bounds& bounds);

// The layer covering the window: the background colour (0xRRGGBB), and the picture, if any, over it.
ui::AnyElement backdrop_layer(ui::SharedPixelBuffer picture, double opacity, std::uint32_t background);

// The stage over the backdrop: the window's tree in the "Capture" mode.
ui::AnyElement over_backdrop(ui::AnyElement stage, ui::SharedPixelBuffer picture, double opacity,
                             std::uint32_t background);

}  // namespace corvelin::prompter
