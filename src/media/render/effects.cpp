/*
 * Gives the effect functions bodies that draw nothing: the image functions hand their input back
 * unchanged, and the style lookup finds no style, so a caller going through them ends up with the
 * undecorated picture.
 */
#include "media/render/effects.h"

namespace corvelin::effect_renderer {

image::Image apply(const std::vector<Effect>&, const image::Image& image, const EffectContext&) { return image; }

std::optional<std::map<std::string, ParamValue>> style(std::string_view, const std::vector<Effect>&,
                                                       const EffectRegistry*) {
  return std::nullopt;
}

image::Image rounded_corners(const image::Image& image, double) { return image; }

image::Image border(const image::Image& image, const RGBA&, bool, bool, double, double) { return image; }

image::Image drop_shadow(const image::Image& image, const RGBA&, double, double, double, double) { return image; }

}  // namespace corvelin::effect_renderer
