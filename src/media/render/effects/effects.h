#pragma once
// A clip's effect list as image operations, and the three style effects (rounded corners, border, drop
// shadow) that the clip layer draws at fixed points of its own order.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/params/effect.h"
#include "core/params/param_value.h"
#include "media/image/image.h"

namespace corvelin {

class EffectRegistry;
struct EffectDefinition;
struct ImageFilterBinding;
namespace project_folder {
class ProjectFolder;
}

// What one layer's effects are drawn with. `scale` is picture pixels per reference pixel (a pixel of a canvas
// whose shorter side is 1080).
struct EffectContext {
  const EffectRegistry* registry = nullptr;  // none: the built-in catalogue
  const project_folder::ProjectFolder* folder = nullptr;
  double scale = 1;
};

namespace effect_renderer {

// The effects in list order, each acting on the output of the one before.
image::Image apply(const std::vector<Effect>& effects, const image::Image& image, const EffectContext& context);

// One effect with its resolved parameters.
image::Image apply_effect(std::string_view type, const EffectDefinition& definition,
                          const std::map<std::string, ParamValue>& params, const image::Image& image,
                          const EffectContext& context);
// An effect drawn by one of the engine's named filters.
image::Image apply_binding(const ImageFilterBinding& binding, const EffectDefinition& definition,
                           const std::map<std::string, ParamValue>& params, const image::Image& image,
                           const EffectContext& context);

// The resolved parameters of the first enabled effect of that type; none without one.
std::optional<std::map<std::string, ParamValue>> style(std::string_view type, const std::vector<Effect>& effects,
                                                       const EffectRegistry* registry);

// A filled rectangle, its corners rounded by `radius` (at most half the shorter side).
image::Image rounded_rect(const Rect& rect, const RGBA& colour, double radius);

// Lengths are pixels of the image acted on; the angle is in degrees, the opacity a fraction.
image::Image rounded_corners(const image::Image& image, double radius);
image::Image border(const image::Image& image, const RGBA& colour, bool follows_cutout, bool inside, double width,
                    double corner_radius);
image::Image drop_shadow(const image::Image& image, const RGBA& colour, double distance, double angle, double blur,
                         double opacity);

}  // namespace effect_renderer

}  // namespace corvelin
