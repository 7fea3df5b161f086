// The person cut out of a camera picture by its matte, refined by the clip's repair shapes, choke and feather,
// and the spotlight that keeps the subject lit.

#include "media/render/compose/cutout.h"

#include <algorithm>
#include <cmath>

#include "media/image/filter.h"
#include "media/render/compose/frame_composer.h"
#include "media/render/effects/effects.h"
#include "media/render/effects/light.h"

namespace corvelin {

using image::Filter;
using image::Image;

namespace {

constexpr RGBA kWhite{1, 1, 1, 1};

// Repeating the edge pixels outwards keeps the filter from pulling transparency in at the border;
// the crop then cuts the endless result back to size.
Image clamped(const Image& image, const Filter& filter, const Rect& extent) {
  return image.clamped_to_extent().filter(filter).cropped(extent);
}

}  // namespace

Image repair_shape(const Mask& mask, const Rect& rect, double radius) {
  switch (mask.shape) {
    case MaskShape::rectangle: break;
    case MaskShape::roundedRectangle: {
      // The radius is capped at half the shorter side, so 100 on a 10 × 4 box becomes 2. An empty
      // result falls through to the plain rectangle.
      const Image rounded =
          effect_renderer::rounded_rect(rect, kWhite, std::min(std::min(rect.width, rect.height) / 2, radius));
      if (!rounded.is_empty_node()) return rounded;
      break;
    }
    case MaskShape::ellipse: {
      // The ellipse starts as a disc as tall as the box, at least 1 in radius, which is then
      // stretched sideways: 100 × 50 gives radius 25 and a factor of 2. The stretch must come
      // before the move to the box's centre, or it would shift that centre too.
      const double c = std::max(rect.height * 0.5, 1.0);
      const Rect s = image::standardized(rect);
      return Image::generate(
                 Filter{Filter::RadialGradient{std::max(c - 1, 0.0), c, Point{0, 0}, kWhite, RGBA{0, 0, 0, 0}}})
          .transform(image::Affine{rect.width / (2 * c), 0, 0, 1, 0, 0})
          .transform(image::Affine{1, 0, 0, 1, image::min_x(s) + std::abs(rect.width) / 2,
                                   image::min_y(s) + std::abs(rect.height) / 2})
          .cropped(rect);
    }
  }
  return Image::color(kWhite).cropped(rect);
}

// Applies the repairs in list order, then choke, then feather, all in matte pixels, and only at
// the end scales the mask to width × height. The matte is taken to start at (0, 0), as only its
// size is used.
Image FrameComposer::matte_mask(const Image& matte, const Cutout& cut, double width, double height, double k) const {
  const Rect extent = matte.extent();
  const double mw = extent.width;
  const double mh = extent.height;
  // Written as a negation so that a NaN size also counts as all subject, and so that the divisions
  // by the matte's size below never meet zero.
  if (!(mw > 0) || !(mh > 0)) return Image::color(kWhite).cropped(Rect{0, 0, width, height});
  // A 960-pixel matte for a 1920-pixel picture gives 0.5, so with k at 1 a feather of 4 blurs by 2
  // matte pixels.
  const double m = mw / width;
  const Image black = Image::color(RGBA{0, 0, 0, 1});

  Image mask = matte;
  for (const Mask& repair : cut.repairMasks) {
    // The vertical axis is turned over: on a matte 100 high, y 0 with height 0.25 becomes 75 to
    // 100.
    const Rect r{mw * repair.rect.x, mh - mh * (repair.rect.y + repair.rect.height), mw * repair.rect.width,
                 mh * repair.rect.height};
    // Black around the shape leaves the mask as it is under the maximum, and once inverted to
    // white also under the multiply.
    Image shape = repair_shape(repair, r, m * k * repair.cornerRadius).composited_over(black).cropped(extent);
    const double f = m * k * repair.feather;
    if (f > 0.25) shape = shape.clamped_to_extent().applying_gaussian_blur(f).cropped(extent);
    if (repair.mode == MaskMode::exclude) {
      // A later repair wins where shapes overlap: an include after this one brings back what was
      // removed.
      mask = shape.filter(Filter{Filter::ColorInvert{}}).filter(Filter{Filter::Multiply{mask}});
    } else {
      mask = shape.filter(Filter{Filter::Maximum{mask}});
    }
  }
  const double t = m * k * cut.choke;
  // Less than half a matte pixel is skipped. Positive choke shrinks the subject, negative choke
  // grows it.
  if (std::abs(t) >= 0.5) {
    mask = t > 0 ? clamped(mask, Filter{Filter::MorphologyMinimum{t}}, extent)
                 : clamped(mask, Filter{Filter::MorphologyMaximum{-t}}, extent);
  }
  const double feather = m * k * cut.edgeFeather;
  if (feather >= 0.25) mask = mask.clamped_to_extent().applying_gaussian_blur(feather).cropped(extent);
  return mask.transform(image::Affine{width / mw, 0, 0, height / mh, 0, 0});
}

Image FrameComposer::cutout(const Image& picture, const Image& matte, const Cutout& cut, double width, double height,
                            double k) const {
  const Rect extent = matte.extent();
  if (!(extent.width > 0) || !(extent.height > 0)) return picture;
  return masked(picture, matte_mask(matte, cut, width, height, k));
}

// The transparent backdrop has no bounds of its own, so the result is cropped to the picture.
Image FrameComposer::masked(const Image& picture, const Image& mask) {
  return picture.filter(Filter{Filter::BlendWithMask{Image::color(RGBA{0, 0, 0, 0}), mask}}).cropped(picture.extent());
}

std::optional<Image> FrameComposer::placed_matte(const render::LayerRef& layer, const SceneClip& clip, Time time,
                                                 const FrameSources& sources) const {
  if (!layer.matte_lane) return std::nullopt;
  const std::optional<Image> matte = frame(*layer.matte_lane, clip.matte_track, clip.matte_damage, clip, time, sources);
  if (!matte) return std::nullopt;
  return camera_moved(oriented(*matte, clip.matte_orientation), layer, clip, time, sources, true);
}

std::optional<Image> FrameComposer::subject_mask(const render::LayerRef& layer, const SceneClip& clip,
                                                 const VideoProperties& video, Time time, const FrameSources& sources,
                                                 double width, double height, double k) const {
  const std::optional<Image> matte = placed_matte(layer, clip, time, sources);
  if (!matte) return std::nullopt;
  // A clip without cutout settings still gets a mask, made with the defaults, so a spotlight can
  // use the matte alone.
  return matte_mask(*matte, video.cutout.value_or(Cutout{}), width, height, k);
}

Image FrameComposer::spotlit(const Image& picture, const std::optional<Image>& mask, const VideoProperties& video,
                             double k) {
  if (!video.spotlight) return picture;
  return light::spotlight(picture, mask, *video.spotlight, k);
}

}  // namespace corvelin
