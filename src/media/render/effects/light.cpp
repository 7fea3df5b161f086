/*
 * Builds images for a glow behind a picture and for a spotlight that keeps its subject clear while
 * the rest is dimmed and blurred. The spotlight takes its mask from the matte or, without one,
 * from the vignette gradient, then blends the untouched picture with the altered copy through it.
 * Glow and spotlight return the input image itself when their settings or its extent rule the
 * effect out.
 */
#include "media/render/effects/light.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "media/image/filter.h"

namespace corvelin::light {

namespace {

using image::Filter;
using image::Image;

bool degenerate(const Rect& extent) {
  return image::is_null(extent) || image::is_empty(extent) || image::is_infinite(extent);
}

// Repeating the edge pixels first keeps the blur from mixing in transparency at the border; the
// clamped image is unbounded, so the crop restores a finite extent.
Image clamped_blur(const Image& image, double radius, const Rect& extent) {
  return image.clamped_to_extent().applying_gaussian_blur(radius).cropped(extent);
}

}  // namespace

Image vignette_mask(const Rect& rect, double softness) {
  const double x = std::clamp(softness / 100, 0.0, 1.0);
  const double w = rect.width;
  const double h = rect.height;
  const double inner = 0.5 - 0.15 * x;
  // The distance from the centre to a corner once the width is squeezed to h. Softness 100 puts
  // the fall-off between 0.35 r and 0.97 r, so the corners still end up black.
  const double r = h * 0.5 * std::numbers::sqrt2;
  const Rect s = image::standardized(rect);
  return Image::generate(Filter{Filter::RadialGradient{inner * r, (inner + 0.5 * x + 0.12) * r, Point{0, 0},
                                                       RGBA{1, 1, 1, 1}, RGBA{0, 0, 0, 1}}})
      .transform(image::Affine{w / h, 0, 0, 1, 0, 0})
      .transform(image::Affine{1, 0, 0, 1, image::min_x(s) + std::abs(w) / 2, image::min_y(s) + std::abs(h) / 2})
      .cropped(rect);
}

Image glow(const Image& image, const RGBA& colour, double strength, double size) {
  // The negated comparisons also turn away NaN.
  if (!(strength > 0) || !(size > 0) || degenerate(image.extent())) return image;
  const Image silhouette = Image::color(RGBA{colour.r, colour.g, colour.b, 1})
                               .cropped(image.extent())
                               .filter(Filter{Filter::SourceIn{image}});
  const Image halo = silhouette.applying_gaussian_blur(size * 0.25)
                         .composited_over(silhouette.applying_gaussian_blur(size * 0.5))
                         .composited_over(silhouette.applying_gaussian_blur(size));
  // The silhouette is made with alpha 1, so the colour's own alpha enters here, once.
  return image.composited_over(halo.vantle_opacity(std::min(strength, 1.0) * colour.a));
}

Image spotlight(const Image& image, const std::optional<Image>& matte, const Spotlight& values, double scale) {
  const double dim = std::clamp(values.amount / 100, 0.0, 1.0);
  const double r = scale * std::max(values.blur, 0.0);
  const Rect extent = image.extent();
  if (degenerate(extent) || (!(r > 0) && !(dim > 0))) return image;

  Image mask;
  if (matte) {
    // With a matte the softness is a length scaled to the picture; the vignette reads it as a
    // percentage.
    const double t = scale * std::max(values.softness, 0.0) * 0.5;
    mask = t > 0 ? clamped_blur(*matte, t, extent) : matte->cropped(extent);
  } else {
    mask = vignette_mask(extent, values.softness);
  }
  Image surroundings = image;
  if (r > 0) surroundings = clamped_blur(surroundings, r * 0.5, extent);
  if (dim > 0) {
    surroundings = surroundings.kernel(image::Op::scale_rgb, {image::Vec4{static_cast<float>(std::max(1 - dim, 0.0))}});
  }
  return image.filter(Filter{Filter::BlendWithMask{surroundings, mask}}).cropped(extent);
}

}  // namespace corvelin::light
