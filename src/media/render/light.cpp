/*
 * Returns the picture unchanged, whatever colour, strength and size are given.
 */
#include "media/render/light.h"

namespace corvelin::light {

image::Image glow(const image::Image& image, const RGBA&, double, double) { return image; }

}  // namespace corvelin::light
