#pragma once
// Light drawn around and onto pictures: a glow that follows a picture's shape.

#include "core/colour/rgba.h"
#include "media/image/image.h"

namespace corvelin::light {

// `strength` is a fraction, `size` in pixels of the image.
image::Image glow(const image::Image& image, const RGBA& colour, double strength, double size);

}  // namespace corvelin::light
