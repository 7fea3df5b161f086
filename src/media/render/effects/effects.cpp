/*
 * Draws a clip's effects onto an image by building engine filters. The list is walked in order,
 * each effect working on the result of the one before; a few types have their own code, and the
 * rest go through a binding that maps their parameters to a named filter's inputs. Borders,
 * rounded corners and shadows are left out of that walk: a caller fetches their parameters through
 * the style lookup and calls their drawing functions itself. Missing parameters, unknown types and
 * unusable extents mostly leave the image as it was.
 */
#include "media/render/effects/effects.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <variant>

#include "core/files/project_folder.h"
#include "core/params/effect_registry.h"
#include "media/image/filter.h"
#include "media/render/colour/colour_wheel_grade.h"
#include "media/render/colour/cube_lut.h"
#include "media/render/colour/lut_cache.h"

namespace corvelin::effect_renderer {

namespace {

using image::Filter;
using image::Image;
using Params = std::map<std::string, ParamValue>;

const EffectRegistry& registry_of(const EffectRegistry* registry) {
  return registry != nullptr ? *registry : EffectRegistry::standard();
}

// The types that the walk in apply skips; were they let through, they would find no drawing code
// of their own in apply_effect.
bool is_style(std::string_view type) { return type == "border" || type == "roundedCorners" || type == "dropShadow"; }

// The number under the key; else the definition's numeric default for it; else 0.
double number_of(const EffectDefinition& definition, const Params& params, const std::string& key) {
  if (const auto found = params.find(key); found != params.end()) {
    if (const double* number = std::get_if<double>(&found->second.value)) return *number;
  }
  if (const ParamDefinition* param = definition.param(key)) {
    if (const double* number = std::get_if<double>(&param->default_value.value)) return *number;
  }
  return 0;
}

// Such extents have no size to work with: the vignette divides by the height, and the filters crop
// back to the extent.
bool degenerate(const Rect& extent) {
  return image::is_null(extent) || image::is_empty(extent) || image::is_infinite(extent);
}

// The image clamped to its extent for a filter that samples neighbours, cropped back afterwards.
Image sampled(const Image& image, const Filter& filter) {
  // Clamping repeats the edge pixels outwards, so a blur does not mix in transparency and fade the
  // borders of the picture.
  return image.clamped_to_extent().filter(filter).cropped(image.extent());
}

// Darkens towards the edges through a radial mask, black inside r0 and white beyond r1. With size
// and feather at 50 and a height of 1080, r is about 764, u is 0.7, r0 is about 535 and r1, at
// 0.98 of r, about 748.
Image vignette(const EffectDefinition& definition, const Params& params, const Image& image) {
  const double a = number_of(definition, params, "amount") / 100;
  if (a == 0) return image;
  const Rect e = image::standardized(image.extent());
  const double w = e.width;
  const double h = e.height;
  const double u = number_of(definition, params, "size") * 0.6 / 100 + 0.4;
  // Once stretched to the picture's shape, a circle of this radius passes exactly through the four
  // corners.
  const double r = h * 0.5 * std::numbers::sqrt2;
  const double r0 = r * u;
  // The added 0.05 keeps r1 beyond r0 at a feather of 0, so the ramp never has zero width.
  const double r1 = r * (u + number_of(definition, params, "feather") * 0.46 / 100 + 0.05);
  // The circle is drawn around the origin, stretched sideways by w / h (1.78 for 1920 × 1080) and
  // only then moved to the centre; moving it first would stretch the offset too.
  const Image mask =
      Image::generate(Filter{Filter::RadialGradient{r0, r1, Point{0, 0}, RGBA{0, 0, 0, 1}, RGBA{1, 1, 1, 1}}})
          .transform(image::Affine{w / h, 0, 0, 1, 0, 0})
          .transform(image::Affine{1, 0, 0, 1, e.x + w / 2, e.y + h / 2})
          .cropped(image.extent());
  return image.vantle_vignette(mask, a);
}

// Grades through a lookup table named by the path parameter. A missing, empty or non-text path, or
// a table the cache can't give, leaves the image unchanged.
Image lut(const EffectDefinition& definition, const Params& params, const Image& image, const EffectContext& context) {
  const auto path = params.find("path");
  const std::string* text = path == params.end() ? nullptr : std::get_if<std::string>(&path->second.value);
  if (text == nullptr || text->empty()) return image;
  const std::filesystem::path file =
      context.folder != nullptr ? context.folder->url_for_path(*text) : std::filesystem::path(*text);
  const std::shared_ptr<const CubeLUT> table = LUTCache::shared().lut(file);
  if (!table) return image;
  const double i = std::clamp(number_of(definition, params, "intensity"), 0.0, 1.0);
  // Written as a negation so that NaN, which std::clamp passes through, also returns the image.
  if (!(i > 0)) return image;
  const Image graded = CubeLUT::apply(table, image).cropped(image.extent());
  if (i >= 1) return graded;
  // A partial intensity dissolves from the original towards the graded picture; 0.25 goes a
  // quarter of the way.
  return image.filter(Filter{Filter::Dissolve{i, graded}}).cropped(image.extent());
}

struct Vector {
  double x = 0;
  double y = 0;
};
using Input = std::variant<double, Vector>;

// A missing input and one holding a point instead of a number both give the fallback; vector_input
// does the same the other way round.
double number_input(const std::map<std::string, Input>& inputs, const std::string& name, double fallback) {
  const auto found = inputs.find(name);
  if (found == inputs.end()) return fallback;
  const double* number = std::get_if<double>(&found->second);
  return number != nullptr ? *number : fallback;
}

Point vector_input(const std::map<std::string, Input>& inputs, const std::string& name, Point fallback) {
  const auto found = inputs.find(name);
  if (found == inputs.end()) return fallback;
  const Vector* v = std::get_if<Vector>(&found->second);
  return v != nullptr ? Point{v->x, v->y} : fallback;
}

// The inputs each drawn filter accepts besides its image.
const std::map<std::string, std::vector<std::string>, std::less<>>& accepted_inputs() {
  // The gate for apply_binding: a filter not listed draws nothing, and an unlisted input is
  // dropped. A new entry also needs its own branch there, since the last return takes whatever
  // name is left.
  static const std::map<std::string, std::vector<std::string>, std::less<>> accepted{
      {"CIGaussianBlur", {"inputRadius"}},
      {"CIZoomBlur", {"inputCenter", "inputAmount"}},
      {"CIPixellate", {"inputCenter", "inputScale"}},
      {"CIMotionBlur", {"inputRadius", "inputAngle"}},
      {"CIColorInvert", {}},
      {"CISharpenLuminance", {"inputSharpness", "inputRadius"}},
      {"CIMorphologyMaximum", {"inputRadius"}},
      {"CIMorphologyMinimum", {"inputRadius"}},
  };
  return accepted;
}

}  // namespace

Image apply(const std::vector<Effect>& effects, const Image& image, const EffectContext& context) {
  const EffectRegistry& registry = registry_of(context.registry);
  Image drawn = image;
  for (const Effect& effect : effects) {
    if (!effect.enabled || is_style(effect.type)) continue;
    const EffectDefinition* definition = registry.definition(effect.type);
    // Audio effects share the list with the picture effects but have nothing to draw.
    if (definition == nullptr || definition->domain == EffectDefinitionDomain::audio) continue;
    drawn = apply_effect(effect.type, *definition, definition->resolved_params(effect), drawn, context);
  }
  return drawn;
}

// The types drawn by their own code are tried first, so a filter binding on one of them would not
// be used. A type with neither comes back unchanged.
Image apply_effect(std::string_view type, const EffectDefinition& definition, const Params& params, const Image& image,
                   const EffectContext& context) {
  if (degenerate(image.extent())) return image;
  const auto number = [&](const std::string& key) { return number_of(definition, params, key); };
  if (type == "colorAdjust") {
    // Percentages become fractions, so a contrast of 50 is passed as 0.5, while exposure goes in
    // as it is. The values are told apart by position alone, and the last three zeros fill up the
    // third group of four.
    return image.vantle_color_adjust(
        {number("exposure"), number("contrast") / 100, number("blackLevel") / 100, number("highlights") / 100},
        {number("shadows") / 100, number("saturation") / 100, number("vibrance") / 100, number("temperature") / 100},
        {number("tint") / 100, 0, 0, 0});
  }
  if (type == "hsl") {
    static constexpr std::array<const char*, 8> kColours{"red",  "orange", "yellow", "green",
                                                         "aqua", "blue",   "purple", "magenta"};
    std::array<double, 8> hue{};
    std::array<double, 8> saturation{};
    std::array<double, 8> luminance{};
    bool neutral = true;
    for (std::size_t i = 0; i < kColours.size(); ++i) {
      // Parameter keys are the colour followed by the property, as in "redHue", so these names
      // must match the effect's definition.
      const std::string colour = kColours[i];
      hue[i] = number(colour + "Hue") / 100;
      saturation[i] = number(colour + "Saturation") / 100;
      luminance[i] = number(colour + "Luminance") / 100;
      neutral = neutral && hue[i] == 0 && saturation[i] == 0 && luminance[i] == 0;
    }
    // With all 24 values at zero the filter would change nothing, so it is left out.
    return neutral ? image : image.vantle_hsl(hue, saturation, luminance);
  }
  if (type == "colorWheels") return ColourWheelGrade::apply_to_image(ColourWheelGrade::from_params(number), image);
  if (type == "vignette") return vignette(definition, params, image);
  if (type == "sharpen") {
    const double amount = number("amount");
    if (!(amount > 0)) return image;
    // The extent is not standardized here, so its height may be negative.
    const double h = std::abs(image.extent().height);
    // The radius grows with pictures taller than 1080 and never shrinks below 1.69: a height of
    // 2160 gives 3.38, and 720 still gives 1.69.
    return sampled(image, Filter{Filter::Sharpen{amount / 10, std::max(h / 1080, 1.0) * 1.69}});
  }
  if (type == "lut") return lut(definition, params, image, context);
  if (definition.image_filter) return apply_binding(*definition.image_filter, definition, params, image, context);
  return image;
}

// Collects the filter's inputs by name, from the parameters and then the constants, builds the
// filter with a fallback for each input still missing, and samples the image through it.
Image apply_binding(const ImageFilterBinding& binding, const EffectDefinition& definition, const Params& params,
                    const Image& image, const EffectContext& context) {
  const auto filter = accepted_inputs().find(binding.filter);
  if (filter == accepted_inputs().end()) return image;
  const auto accepts = [&](const std::string& name) {
    return std::find(filter->second.begin(), filter->second.end(), name) != filter->second.end();
  };
  const Rect e = image::standardized(image.extent());
  std::map<std::string, Input> inputs;
  for (const auto& [key, name] : binding.inputs) {
    if (!accepts(name)) continue;
    const auto found = params.find(key);
    // No default is looked up here, unlike in number_of; a parameter that is absent leaves the
    // input to the filter's own fallback.
    if (found == params.end()) continue;
    const ParamValue::Value& value = found->second.value;
    if (const double* number = std::get_if<double>(&value)) {
      const ParamDefinition* param = definition.param(key);
      const bool reference_pixels = param != nullptr && param->unit == "px@1080";
      // Lengths given for a 1080 picture follow the render scale: 10 at a scale of 2 becomes 20.
      // Other numbers pass unscaled.
      inputs[name] = *number * (reference_pixels ? context.scale : 1);
    } else if (const bool* flag = std::get_if<bool>(&value)) {
      inputs[name] = *flag ? 1.0 : 0.0;
    } else if (const Point* point = std::get_if<Point>(&value)) {
      // Given with y down in units of the picture; the engine's y goes up.
      inputs[name] = Vector{e.x + e.width * point->x, e.y + e.height - e.height * point->y};
    }
  }
  // Written after the parameters, so a constant wins when both set the same input.
  for (const auto& [name, value] : binding.constants) {
    if (accepts(name)) inputs[name] = value;
  }

  const std::string& name = binding.filter;
  // The fallback depends on the filter: 10 for the Gaussian blur, 20 for the motion blur, and 0
  // for the morphology filters.
  const auto radius = [&](double fallback) { return number_input(inputs, "inputRadius", fallback); };
  const auto centre = [&] { return vector_input(inputs, "inputCenter", Point{150, 150}); };
  const Filter drawn = [&] {
    if (name == "CIGaussianBlur") return Filter{Filter::GaussianBlur{radius(10)}};
    if (name == "CIZoomBlur") return Filter{Filter::ZoomBlur{number_input(inputs, "inputAmount", 20), centre()}};
    if (name == "CIPixellate") return Filter{Filter::Pixellate{number_input(inputs, "inputScale", 8), centre()}};
    if (name == "CIMotionBlur") return Filter{Filter::MotionBlur{radius(20), number_input(inputs, "inputAngle", 0)}};
    if (name == "CIColorInvert") return Filter{Filter::ColorInvert{}};
    if (name == "CISharpenLuminance") {
      return Filter{Filter::Sharpen{number_input(inputs, "inputSharpness", 0.4), radius(1.69)}};
    }
    if (name == "CIMorphologyMaximum") return Filter{Filter::MorphologyMaximum{radius(0)}};
    // The only listed name not handled above is CIMorphologyMinimum.
    return Filter{Filter::MorphologyMinimum{radius(0)}};
  }();
  return sampled(image, drawn);
}

// The first enabled effect of the type decides; disabled ones are passed over and later duplicates
// ignored.
std::optional<Params> style(std::string_view type, const std::vector<Effect>& effects, const EffectRegistry* registry) {
  const auto effect =
      std::find_if(effects.begin(), effects.end(), [&](const Effect& e) { return e.enabled && e.type == type; });
  if (effect == effects.end()) return std::nullopt;
  const EffectDefinition* definition = registry_of(registry).definition(type);
  if (definition == nullptr) return std::nullopt;
  return definition->resolved_params(*effect);
}

Image rounded_rect(const Rect& rect, const RGBA& colour, double radius) {
  if (!(radius > 0)) return Image::color(colour).cropped(rect);
  return Image::generate(Filter{Filter::RoundedRectangle{radius, rect, colour}});
}

Image rounded_corners(const Image& image, double radius) {
  const Rect e = image.extent();
  if (!(radius > 0) || image::is_null(e) || image::is_empty(e)) return image;
  // A radius can't pass half the shorter side: on a 200 × 100 picture, 80 becomes 50.
  const double r = std::min(std::min(std::abs(e.width), std::abs(e.height)) * 0.5, radius);
  // Source-in keeps the image where the white shape is opaque, so the mask counts only through its
  // alpha.
  return image.filter(Filter{Filter::SourceIn{rounded_rect(e, RGBA{1, 1, 1, 1}, r)}});
}

// Draws one of three borders: an outline that follows the picture's transparency, a larger plate
// behind the picture, or a ring on top of it inside its edges. Following the cutout takes
// precedence, and the inside flag and the corner radius are then ignored.
Image border(const Image& image, const RGBA& colour, bool follows_cutout, bool inside, double width,
             double corner_radius) {
  const Rect extent = image.extent();
  if (!(width > 0) || image::is_null(extent) || image::is_empty(extent)) return image;
  const Rect e = image::standardized(extent);
  if (follows_cutout) {
    // Leaves twice the width on every side, more than the shape grows by: a 100 × 50 picture with
    // a width of 5 gets 120 × 70.
    Rect grown{e.x - 2 * width, e.y - 2 * width, e.width + 4 * width, e.height + 4 * width};
    if (grown.width < 0 || grown.height < 0) grown = image::kInfiniteRect;
    const Image shape = image.clamped_to_extent().cropped(grown).filter(Filter{Filter::MorphologyMaximum{width}});
    const Image outline = Image::color(RGBA{colour.r * colour.a, colour.g * colour.a, colour.b * colour.a, colour.a})
                              .cropped(shape.extent())
                              .filter(Filter{Filter::SourceIn{shape}});
    // The picture covers the middle of the grown shape, so only the part reaching past its opaque
    // area shows as the border.
    return image.composited_over(outline);
  }
  if (!inside) {
    const Rect plate_rect{e.x - width, e.y - width, e.width + 2 * width, e.height + 2 * width};
    // Adding the width keeps the plate's corners concentric with the picture's: 20 and a width of
    // 5 give 25. Square corners stay square.
    const double radius = corner_radius > 0 ? corner_radius + width : 0;
    return image.composited_over(rounded_rect(plate_rect, colour, radius));
  }
  const double r = std::min(std::min(e.width, e.height) * 0.5, corner_radius);
  const Image outer = rounded_rect(e, colour, r);
  const Rect inner_rect{e.x + width, e.y + width, e.width - 2 * width, e.height - 2 * width};
  // With no room left inside, no hole is cut and the border fills the whole frame, as with a width
  // of 20 on a 100 × 40 picture.
  if (inner_rect.width > 0 && inner_rect.height > 0) {
    const Image inner = rounded_rect(inner_rect, RGBA{1, 1, 1, 1}, std::max(r - width, 0.0));
    // Source-out removes the inner shape from the outer one, and the ring left over is drawn on
    // top of the picture.
    return outer.filter(Filter{Filter::SourceOut{inner}}).cropped(e).composited_over(image);
  }
  return outer.cropped(e).composited_over(image);
}

Image drop_shadow(const Image& image, const RGBA& colour, double distance, double angle, double blur, double opacity) {
  const Rect extent = image.extent();
  if (!(opacity > 0) || image::is_null(extent) || image::is_empty(extent)) return image;
  // Fills the image's own shape with the opaque colour; the colour's alpha is applied once,
  // together with the opacity, further down.
  Image shadow =
      Image::color(RGBA{colour.r, colour.g, colour.b, 1}).cropped(extent).filter(Filter{Filter::SourceIn{image}});
  // Not cropped back afterwards, so the soft edge can spread beyond the picture.
  if (blur > 0) shadow = shadow.applying_gaussian_blur(blur);
  const double theta = angle * std::numbers::pi / 180;
  // The shadow moves away from the angle given: with y up, a distance of 10 at 0 degrees shifts it
  // 10 to the left, and at 90 degrees 10 down.
  shadow = shadow.transform(image::Affine{1, 0, 0, 1, -distance * std::cos(theta), -distance * std::sin(theta)});
  // An opacity above 1 counts as 1; 0.5 with a colour alpha of 0.8 gives 0.4.
  shadow = shadow.vantle_opacity(std::min(opacity, 1.0) * colour.a);
  return image.composited_over(shadow);
}

}  // namespace corvelin::effect_renderer
