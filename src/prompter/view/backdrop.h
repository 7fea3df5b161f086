#pragma once
// The video behind the script in the "Capture" mode: the held shared surface drawn to fill the window (cut at
// the longer side, as aspect-fill does), at the overlay's video opacity over the background colour.

#include <cstdint>
#include <functional>

#include "core/prompter/overlay_settings.h"
#include "core/prompter_video/surface.h"
#include "ui/element_tree/element.h"
#include "ui/image/surface.h"
#include "ui/input/platform_input.h"
#include "ui/style/geometry.h"

namespace corvelin::ui {
class Window;
}

namespace corvelin::prompter {

// The surface as a picture the toolkit draws. BGRA and full-range pictures are read where they lie (the
// picture keeps a reference to the surface); a video-range picture is expanded to full range into a copy of
// its own. None for an empty surface or another format.
ui::SharedPixelBuffer backdrop_picture(const prompter_video::Surface& surface);

// The box a picture of that size fills the bounds with, centred and cut at the longer side.
ui::Bounds aspect_fill(float picture_width, float picture_height, const ui::Bounds& bounds);

// The layer covering the window: the background colour (0xRRGGBB), and the picture, if any, over it.
ui::AnyElement backdrop_layer(ui::SharedPixelBuffer picture, double opacity, std::uint32_t background);

// One channel, 0 to 1, of the separable blend modes: the backdrop's value, the source's, the result.
double blend_channel(OverlayBlendMode mode, double backdrop, double source);
// A premultiplied 0xAARRGGBB source pixel composited onto an opaque backdrop pixel with the mode.
std::uint32_t blend_pixel(OverlayBlendMode mode, std::uint32_t backdrop, std::uint32_t source);

// The stage over the backdrop: the window's tree in the "Capture" mode. With a blend mode other than normal
// the stage is drawn on its own at the painter's scale and composited onto the backdrop pixel by pixel; as
// the stage drawn so takes no input, the wheel listener then sits on the whole tree and `input` (what of
// the stage takes presses, drawing nothing) is laid over the picture.
using WheelListener = std::function<void(const ui::ScrollWheelEvent&, ui::Window&)>;
ui::AnyElement over_backdrop(const std::function<ui::AnyElement()>& stage, ui::SharedPixelBuffer picture,
                             double opacity, std::uint32_t background, OverlayBlendMode blend,
                             WheelListener on_wheel = {}, const std::function<ui::AnyElement()>& input = {});

}  // namespace corvelin::prompter
