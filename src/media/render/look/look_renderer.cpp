/*
 * Builds the pictures a look is made of: the canvas backdrop and each pane with its rounded
 * corners, inset border and shadow. A pane goes through draw, which fits the content into its box,
 * rounds it, lays the border on it and the shadow beneath it, and puts the result over the picture
 * so far; draw_mask takes a mask through the same fitting and rounding. Layouts count y downwards
 * and images upwards, so boxes are flipped before anything is drawn. Shadows and rounded masks are
 * kept in two small caches shared by all callers.
 */
#include "media/render/look/look_renderer.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <numbers>
#include <utility>

#include "core/files/project_folder.h"
#include "core/recent_few.h"
#include "media/image/filter.h"
#include "media/image/geometry.h"
#include "media/render/colour/working_colour.h"
#include "media/render/effects/effects.h"
#include "media/render/look/image_plates.h"

namespace corvelin::look_renderer {
namespace {

using image::Filter;
using image::Image;

constexpr double kRadians = std::numbers::pi / 180;

Image transparent() { return Image::color(RGBA{0, 0, 0, 0}); }

// Holds everything the shadow's pixels depend on. A value that shapes the shadow but is missing
// here would bring back an image made for another pane. Values are compared exactly, so the
// smallest move makes a new entry.
struct ShadowKey {
  Rect box;
  double blur = 0;
  double offset = 0;
  double opacity = 0;
  Rect clip;
  double radius = 0;
  friend bool operator==(const ShadowKey&, const ShadowKey&) = default;
};

// The colour isn't part of the key, because the mask is always opaque white.
struct MaskKey {
  Rect box;
  double radius = 0;
  friend bool operator==(const MaskKey&, const MaskKey&) = default;
};

// The shapes drawn lately, the newest first. A pane that stays put casts the same shadow and has the same
// rounded mask frame after frame: handing back the image made for it the first time lets the engine reuse
// what it drew (a kept blur, a kept intermediate) instead of drawing it again. Four cover every pane a look
// shows at once, in the viewer and an export together; a pane that moves or resizes asks with another key.
template <class Key>
class RecentShapes {
 public:
  // The image kept for `key`, else make()'s, kept from then on.
  template <class Make>
  Image get(const Key& key, const Make& make) {
    // Held while the image is made, so two threads wanting the same shape don't both make it.
    // `make` must not ask the same cache again, as the mutex can't be locked twice by one thread.
    const std::lock_guard lock(mutex_);
    return shapes_.get(key, make);
  }

 private:
  std::mutex mutex_;
  RecentFew<Key, Image, 4> shapes_;
};

RecentShapes<ShadowKey>& recent_shadows() {
  static RecentShapes<ShadowKey> shadows;
  return shadows;
}

RecentShapes<MaskKey>& recent_masks() {
  static RecentShapes<MaskKey> masks;
  return masks;
}

// A visual pane without framing of its own takes the screen's.
const ItemFraming& framing_of(const PanePlacement& placement, const CanvasStyle& canvas) {
  switch (placement.source) {
    case LayoutSource::camera: return canvas.camera;
    case LayoutSource::visual: return canvas.visual ? *canvas.visual : canvas.screen;
    case LayoutSource::screen: break;
  }
  return canvas.screen;
}

// Steps shared by a pane and its mask: none for an empty box or content, else the content fitted into the box
// (image space) and mirrored when asked.
std::optional<Image> placed(const PanePlacement& placement, const Image& content, const Rect& d) {
  const Rect& box = placement.rect;
  const Rect e = content.extent();
  // Written as "not greater than" so that NaN sizes are turned away too.
  if (!(box.width > 0) || !(box.height > 0) || image::is_null(e) || e.width == 0 || e.height == 0) return std::nullopt;
  // Scaling stretches each axis on its own, so content that is to fill the box is first cropped to
  // the box's shape; otherwise it would be distorted.
  Image fitted = scale(placement.fills ? center_crop(content, box.width / box.height) : content, d);
  // Mirrors around the box's middle, so the box stays where it is: with x = 100 and a width of
  // 200, the edge at 100 goes to 300 and the one at 300 to 100.
  if (placement.mirrored) fitted = fitted.transform(image::Affine{-1, 0, 0, 1, 2 * (d.x + d.width / 2), 0});
  return fitted;
}

}  // namespace

// The window is in fractions with y down, the extent has y up. In a 1920×1080 extent at the
// origin, the window {0, 0, 0.5, 0.25} gives y = 1080 × 0.75 = 810 and a size of 960×270, the top
// left part.
Rect window_in(const Rect& extent, const Rect& window) {
  const Rect e = image::standardized(extent);
  return Rect{e.x + e.width * window.x, e.y + e.height * (1 - window.y - window.height), e.width * window.width,
              e.height * window.height};
}

// On a canvas 1080 high, a box at y = 100 that is 200 high lands at y = 780. Applying it twice
// gives the first box back.
Rect image_box(const Rect& box, double height) {
  return Rect{box.x, height - box.y - box.height, box.width, box.height};
}

Image solid(const RGBA& colour, const Rect& rect) {
  return Image::color(working_colour(colour)).cropped(rect);  // premultiplied by the engine
}

Image gradient(const Point& p0, const Point& p1, const RGBA& first, const RGBA& second, const Rect& rect) {
  // The points are flipped within the rect's height alone, which is right for a rect that starts
  // at y = 0, as the backdrop's does.
  const double h = rect.height;
  return Image::generate(Filter{Filter::LinearGradient{Point{p0.x, h - p0.y}, Point{p1.x, h - p1.y},
                                                       working_colour(first), working_colour(second)}})
      .cropped(rect);
}

Image backdrop(const CanvasBackdrop& backdrop, const project_folder::ProjectFolder* folder, double width, double height,
               ImagePlates* plates) {
  const Rect r{0, 0, width, height};
  const auto fallback = [&r] { return solid(RGBA::from_hex("#101014").value_or(RGBA{0, 0, 0, 1}), r); };
  return std::visit(
      [&](const auto& kind) -> Image {
        using K = std::decay_t<decltype(kind)>;
        if constexpr (std::is_same_v<K, CanvasBackdrop::None>) {
          return Image::color(RGBA{0, 0, 0, 1}).cropped(r);
        } else if constexpr (std::is_same_v<K, CanvasBackdrop::Solid>) {
          return solid(kind.color, r);
        } else if constexpr (std::is_same_v<K, CanvasBackdrop::Gradient>) {
          const BackdropGradient* preset = BackdropGradient::preset(kind.preset);
          // An unknown preset name gets the first preset.
          if (preset == nullptr) preset = &BackdropGradient::presets().front();
          const bool diagonal = preset->direction == GradientDirection::diagonal;
          const Point p0 = diagonal ? Point{0, 0} : Point{width / 2, 0};
          const Point p1 = diagonal ? Point{width, height} : Point{width / 2, height};
          return gradient(p0, p1, preset->start, preset->end, r);
        } else if constexpr (std::is_same_v<K, CanvasBackdrop::GradientCustom>) {
          // An angle that isn't finite becomes 135. fmod keeps the sign, so -90 stays -90 here and
          // the next line makes it 270.
          double a = std::isfinite(kind.angle) ? std::fmod(kind.angle, 360.0) : 135;
          if (a < 0) a += 360;
          const double theta = a * kRadians;
          // Half the canvas's extent along the gradient's direction, so the end colours fall on
          // its outermost corners or edges. On 1920×1080, 0° gives u = 540 and runs from top to
          // bottom; 90° gives u = 960 and runs from left to right.
          const double u = (width * std::abs(std::sin(theta)) + height * std::abs(std::cos(theta))) / 2;
          Point start{width / 2 - std::sin(theta) * u, height / 2 - std::cos(theta) * u};
          Point end{width / 2 + std::sin(theta) * u, height / 2 + std::cos(theta) * u};
          if (!(width > 0) || !(height > 0)) start = end = Point{0, 0};
          return gradient(start, end, kind.start, kind.end, r);
        } else {
          const std::filesystem::path path =
              folder ? folder->url_for_user_path(kind.path) : project_folder::path_of_text(kind.path);
          ImagePlates& cache = plates ? *plates : ImagePlates::shared();
          // No plate comes back when the picture can't be used, and the dark fallback colour fills
          // the canvas instead.
          const std::optional<Image> plate = cache.plate(path, r, kind.blur);
          return plate ? *plate : fallback();
        }
      },
      backdrop.value);
}

Image rounded_rect(const Rect& box, const RGBA& colour, double radius) {
  if (!(box.width > 0) || !(box.height > 0)) return Image{};
  // No corner can be rounder than half the shorter side: 80 on a 200×100 box becomes 50.
  const double r = std::min(std::min(box.width, box.height) / 2, radius);
  return effect_renderer::rounded_rect(box, colour, r).cropped(box);
}

Image round(const Image& image, const Rect& box, double radius) {
  if (!(radius > 0)) return image.cropped(box);
  // The mask is made once per box and radius. Handing back the same image lets the engine reuse
  // its intermediate.
  const Image mask = recent_masks().get(MaskKey{box, radius}, [&] {
    return rounded_rect(box, RGBA{1, 1, 1, 1}, radius).inserting_kept_intermediate();
  });
  return image.filter(Filter{Filter::BlendWithAlphaMask{Image{}, mask}}).cropped(box);
}

std::optional<Image> inset_border(const Rect& box, const ItemFraming& framing, double radius, double width,
                                  double height) {
  if (!(std::isfinite(framing.inset) && framing.inset > 0) || !(width > 0) || !(height > 0)) return std::nullopt;
  // The inset is a fraction of the canvas's shorter side, not of the pane's, so borders match
  // across panes. At 1080, 0.01 gives 10.8 pixels and the cap of 0.02 gives 21.6.
  double w = std::min(width, height) * std::min(framing.inset, 0.02);
  if (!(w > 0)) return std::nullopt;
  // On a small canvas the border would thin out below a pixel: 0.01 of 90 is 0.9, raised to 1.
  w = std::max(w, 1.0);
  RGBA colour = working_colour(framing.insetColor);
  colour.a = 0.65;
  const Image outer = rounded_rect(box, colour, radius);
  if (!image::is_finite(box)) return std::nullopt;
  const Rect inner{box.x + w, box.y + w, box.width - 2 * w, box.height - 2 * w};
  // A box no wider or higher than two border widths has no inside left and gets no border.
  if (!(inner.width > 0) || !(inner.height > 0)) return std::nullopt;
  // The inner radius is smaller by the border's width, which keeps the ring equally thick around
  // the corners. SourceOut then leaves the outer shape only where the inner one isn't.
  const Image inner_mask = rounded_rect(inner, RGBA{1, 1, 1, 1}, std::max(radius - w, 0.0));
  return outer.filter(Filter{Filter::SourceOut{inner_mask}}).cropped(box);
}

Image shadow_image(const Rect& box, const Shadow& shadow, const Rect& clip, double radius) {
  const ShadowKey key{box, shadow.blur, shadow.offset, shadow.opacity, clip, radius};
  return recent_shadows().get(key, [&] {
    Image shape = rounded_rect(box, RGBA{0, 0, 0, shadow.opacity}, radius);
    if (shadow.blur > 0) {
      // Leaves four blur lengths on each side for the soft edge: a blur of 20 adds 80 pixels left,
      // right, above and below.
      const Rect grown = image::is_finite(box) ? Rect{box.x - 4 * shadow.blur, box.y - 4 * shadow.blur,
                                                      box.width + 8 * shadow.blur, box.height + 8 * shadow.blur}
                                               : image::kNullRect;
      shape = shape.applying_kept_gaussian_blur(shadow.blur).cropped(grown);
    }
    // Kept as drawn, moved and all: an offset of a fraction of a pixel would else be read between the blur's
    // pixels again in every frame.
    return shape.transform(image::Affine{1, 0, 0, 1, 0, -shadow.offset}).cropped(clip).inserting_kept_intermediate();
  });
}

Image scale(const Image& image, const Rect& box) {
  const Rect e = image.extent();
  if (!(e.width > 0) || !(e.height > 0) || !(box.width > 0) || !(box.height > 0)) return image;
  // The image is moved to the origin before scaling, because scaling about any other point would
  // shift it as well.
  return image.transform(image::Affine{1, 0, 0, 1, -e.x, -e.y})
      .transform(image::Affine{box.width / e.width, 0, 0, box.height / e.height, 0, 0})
      .transform(image::Affine{1, 0, 0, 1, box.x, box.y});
}

Image center_crop(const Image& image, double aspect) {
  const Rect e = image.extent();
  if (!(e.width > 0) || !(e.height > 0) || image::is_infinite(e) || !std::isfinite(aspect) || !(aspect > 0)) {
    return image;
  }
  // Content wider than asked loses its sides, else its top and bottom. From 1920×1080, an aspect
  // of 1 keeps 1080 columns from x = 420, and an aspect of 2 keeps 960 rows from y = 60.
  if (aspect < e.width / e.height) {
    const double w = aspect * e.height;
    return image.cropped(Rect{e.x + e.width / 2 - w / 2, e.y, w, e.height});
  }
  const double h = e.width / aspect;
  return image.cropped(Rect{e.x, e.y + e.height / 2 - h / 2, e.width, h});
}

Image cropped(const Image& image, const std::optional<Rect>& window) {
  const Rect e = image.extent();
  if (!window || !(window->width > 0) || !(window->height > 0) || image::is_empty(e) || image::is_infinite(e)) {
    return image;
  }
  const Rect inside = image::intersection(window_in(e, *window), image::standardized(e));
  // A window that lies wholly outside the image leaves it uncropped, as does one that covers it
  // all.
  if (image::is_empty(inside) || inside == image::standardized(e)) return image;
  return image.cropped(inside);
}

Image draw(const PanePlacement& placement, const Image& content, const Image& under, const LookGeometry& geometry,
           double opacity) {
  const double w = geometry.width, h = geometry.height;
  const Rect d = image_box(placement.rect, h);
  const std::optional<Image> fitted = placed(placement, content, d);
  if (!fitted) return under;
  const ItemFraming& framing = framing_of(placement, geometry.canvas);
  const double radius = placement.corner_radius;
  Image shadow;
  if (std::isfinite(framing.shadow) && framing.shadow > 0) {
    const double m = std::min(placement.rect.width, placement.rect.height);
    const double s = std::min(framing.shadow, 1.0);
    // Blur and offset grow with the pane's shorter side. For 400 pixels and a strength of 0.5, the
    // blur is 8, the offset 3 and the opacity 0.275.
    const Shadow drop{m * s * 0.04, m * s * 0.015, s * 0.55};
    if (drop.opacity > 0 && drop.blur > 0) shadow = shadow_image(d, drop, Rect{0, 0, w, h}, radius);
  }
  Image pane = round(*fitted, d, radius);
  if (std::optional<Image> border = inset_border(d, framing, radius, w, h)) pane = border->composited_over(pane);
  // The opacity is applied to pane, border and shadow as one picture. Fading them separately would
  // let the shadow show through the half-faded pane.
  return pane.composited_over(shadow).vantle_opacity(opacity).composited_over(under);
}

Image draw_mask(const PanePlacement& placement, const Image& mask, const LookGeometry& geometry) {
  const Rect d = image_box(placement.rect, geometry.height);
  const std::optional<Image> fitted = placed(placement, mask, d);
  // With no box or no mask content the result is fully transparent, whereas draw returns the
  // picture beneath unchanged.
  if (!fitted) return transparent();
  return round(*fitted, d, placement.corner_radius);
}

}  // namespace corvelin::look_renderer
