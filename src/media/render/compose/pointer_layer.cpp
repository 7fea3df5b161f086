// The recorded pointer and its click ripples redrawn over a screen recording.

#include "media/render/compose/pointer_layer.h"

#include <algorithm>
#include <cmath>

#include "media/plan/planner_stages.h"
#include "media/render/colour/working_colour.h"
#include "media/render/compose/frame_composer.h"
#include "media/render/geometry/look_geometry.h"

namespace corvelin {
namespace {

using image::Image;

constexpr double kDotSeconds = 0.12;
// The ring starts while the dot is still there, so the two overlap from 0.06 to 0.12 s after the
// press.
constexpr double kRingDelay = 0.06;

// The artwork in force at media second `s`: the last one whose key is not later than s, else the first.
const PointerArtwork* artwork_at(const std::vector<std::pair<double, PointerArtwork>>& artworks, double s) {
  if (artworks.empty()) return nullptr;
  if (artworks.size() == 1 || artworks.front().first > s) return &artworks.front().second;
  // The entries must be in rising order of their keys. The first key is known to be no later than
  // s here, so the search cannot stop at begin() and std::prev is valid. With keys 0, 2 and 5, s =
  // 3 gives the entry at 2.
  const auto later = std::find_if(artworks.begin(), artworks.end(), [s](const auto& a) { return a.first > s; });
  return &std::prev(later)->second;
}

}  // namespace

// Takes the seconds since the press and returns nothing once neither part can be seen. At 0.09 s
// the dot is three quarters through, with scale 0.8375 and opacity 0.675, and the ring has just
// begun.
std::optional<RippleState> ripple_state(double age, double base) {
  RippleState state;
  if (age < kDotSeconds) {
    const double p = age / kDotSeconds;
    state.dot_scale = 0.35 + 0.65 * p;
    state.dot_opacity = 0.9 - 0.3 * p;
    if (std::min(state.dot_scale, state.dot_opacity) <= 0) state.dot_scale = state.dot_opacity = 0;
  }
  if (age >= kRingDelay) {
    // Progress stops at 1, where the ring's opacity reaches 0, so a late age gives no ring instead
    // of a negative opacity.
    const double p = std::min((age - kRingDelay) / (kRippleSeconds - kRingDelay), 1.0);
    state.ring_scale = 1 + 1.4 * p;
    state.ring_opacity = 0.75 * (1 - p);
    if (!(base > 0) || state.ring_scale <= 0 || state.ring_opacity <= 0) state.ring_scale = state.ring_opacity = 0;
  }
  const bool dot = state.dot_opacity > 0 && base > 0;
  if (!dot && !(state.ring_opacity > 0)) return std::nullopt;
  return state;
}

namespace pointer_renderer {

std::optional<Image> ripple(const RippleState& state, RippleStyle style, const RGBA& working, double cx, double cy,
                            double base) {
  double dot_radius = 0, dot_alpha = 0, outer = 0, inner = -1, ring_alpha = 0;
  if (style != RippleStyle::ring && state.dot_opacity > 0 && state.dot_scale > 0) {
    dot_radius = base * state.dot_scale;
    dot_alpha = state.dot_opacity;
  }
  if (style != RippleStyle::dot && state.ring_opacity > 0 && state.ring_scale > 0) {
    outer = base * state.ring_scale;
    const double width = std::max(base * 0.18, 1.0);
    // For base 10 and ring scale 1.5 the outer radius is 15 and the band 1.8 wide, so inner is
    // 13.2. A band as wide as the radius leaves no hole, which is marked by -1.
    inner = outer - std::min(outer, width);
    if (!(inner > 0)) inner = -1;
    ring_alpha = state.ring_opacity;
  }
  // Only parts that are visible count towards the size, so a hidden ring does not enlarge the
  // image.
  const double r = std::max(ring_alpha > 0 ? outer : 0.0, dot_alpha > 0 ? dot_radius : 0.0);
  if (!(r > 0)) return std::nullopt;
  const double spare = r + 1;
  const double x0 = cx - spare, y0 = cy - spare;
  // The box is widened to whole pixels: centre 10.3 and radius 4 span 5.3 to 15.3, which becomes 5
  // to 16. An infinite centre has no such box and gets the null rectangle.
  const Rect extent = std::isinf(x0) || std::isinf(y0)
                          ? image::kNullRect
                          : Rect{std::floor(x0), std::floor(y0), std::ceil(x0 + 2 * spare) - std::floor(x0),
                                 std::ceil(y0 + 2 * spare) - std::floor(y0)};
  return Image::engine_ripple(extent, {dot_radius, dot_alpha, outer, inner},
                              {working.r, working.g, working.b, working.a}, cx, cy, ring_alpha);
}

std::optional<Image> pointer(const PointerArtwork& artwork, double x, double y, double size, double tilt, double width,
                             double height) {
  const Rect& e = artwork.image.extent();
  if (!(size > 0) || !(e.width > 0) || !(e.height > 0)) return std::nullopt;
  const double hx = artwork.hotspot_x * artwork.scale;
  // The hot spot is measured down from the artwork's top, whereas image y runs upwards, so it is
  // flipped here. The position and the tilt's sign are turned round below for the same reason.
  const double hy = e.height - artwork.hotspot_y * artwork.scale;
  const double theta = -tilt * M_PI / 180;
  const double cs = std::cos(theta), sn = std::sin(theta);
  // p ↦ R(θ)·(size·(p − h)) + position, with R as (a, b, c, d) = (cos, sin, −sin, cos).
  const double a = size * cs, b = size * sn, c = -size * sn, d = size * cs;
  const double px = x * width, py = (1 - y) * height;
  // The translation subtracts the scaled and turned hot spot, so that point lands exactly on (px,
  // py) whatever the size and tilt.
  const image::Affine t{a, b, c, d, px - (a * hx + c * hy), py - (b * hx + d * hy)};
  return artwork.image.transform(t).kernel(image::Op::linear_to_working, {});
}

}  // namespace pointer_renderer

// Gives the radius in picture pixels that appears as 21 pixels on a canvas 1080 high. A 3840 ×
// 2160 clip fitted to 1920 × 1080 is shown at k = 0.5, so its radius is 42. Ripples thus look
// equally large whatever the recording's resolution.
double FrameComposer::ripple_base_radius(const SceneClip& scene_clip, double width, double height) const {
  const double wc = scene->canvas_width, hc = scene->canvas_height;
  const std::optional<LookScene> look = scene->look_in_force();
  double k = 0;
  if (!look) {
    const Clip& clip = scene_clip.clip;
    const double scale = clip.video ? clip.video->transform.scale : 1;
    k = scale * (width > 0 && height > 0 ? std::min(hc / height, wc / width) : 0);
  } else {
    const Rect content = LookGeometry::content_rect(look->canvas, wc, hc, look->screen.scale);
    const double aspect = width / height;
    const Rect box =
        LookGeometry::base_rect(content, look->screen, std::isfinite(aspect) && aspect > 0 ? aspect : 16.0 / 9, wc, hc);
    k = box.height / height;
  }
  // An unusable scale gives radius 0, for which ripple_state returns no ripple.
  return std::isfinite(k) && k > 0 ? hc * 21 / 1080 / k : 0;
}

// Ripples are drawn first in the order of the presses, then the pointer, so the pointer ends up on
// top.
std::optional<Image> FrameComposer::pointer_overlay(const SceneClip& scene_clip, Time time, bool show_pointer,
                                                    bool show_ripples, double width, double height) const {
  const auto entry = scene->pointers.clips.find(scene_clip.clip.id);
  if (entry == scene->pointers.clips.end()) return std::nullopt;
  const ScenePointersClipPointer& clip_pointer = entry->second;
  const auto lane_it = scene->pointers.lanes.find(clip_pointer.lane);
  if (lane_it == scene->pointers.lanes.end() || !(width > 0) || !(height > 0)) return std::nullopt;
  const ScenePointersLane& lane = lane_it->second;
  const double now = time.seconds();
  std::optional<Image> overlay;
  const auto over = [&overlay](const Image& image) { overlay = overlay ? image.composited_over(*overlay) : image; };

  if (show_ripples) {
    std::optional<double> base;
    for (const ScenePointersPress& press : lane.presses) {
      if (!(press.time <= now && now < press.time + kRippleSeconds)) continue;
      // The radius is the same for every press of this clip, so it is worked out once, and only if
      // a ripple is showing.
      if (!base) base = ripple_base_radius(scene_clip, width, height);
      const std::optional<RippleState> state = ripple_state(now - press.time, *base);
      if (!state) continue;
      if (std::optional<Image> image = pointer_renderer::ripple(*state, press.style, working_colour(press.color),
                                                                width * press.x, height * (1 - press.y), *base)) {
        over(*image);
      }
    }
  }

  const Clip& clip = scene_clip.clip;
  // Artwork and hiding go by the time in the source media, while presses and pointer frames go by
  // the time passed in. A frozen clip stays at its source start.
  const Time source = clip.freezeFrame
                          ? clip.sourceStart
                          : clip.sourceStart + render::render_planner::media_time(time - clip.start, clip.speed);
  const ResolvedPointer& style = clip_pointer.style;
  if (show_pointer && !clip_pointer.baked && !style.hides(source) && !lane.frames.empty() && now >= 0 &&
      lane.rate > 0) {
    // The small addition keeps a product that rounding left just under a whole number, such as
    // 28.9999999, from selecting the frame before.
    const double n = std::floor(now * lane.rate + 0.000001);
    const PointerArtwork* artwork = artwork_at(clip_pointer.artworks, source.seconds());
    // Past the end of the recorded frames no pointer is drawn; the last position is not held.
    if (n < static_cast<double>(lane.frames.size()) && artwork) {
      const PointerFrame& frame = lane.frames[static_cast<std::size_t>(n)];
      const double g = style.hides_when_idle ? frame.visibility : 1;
      if (g > 0) {
        const bool smooth = style.smoothing;
        // Smoothing takes position, size and tilt from the prepared values. Without it the raw
        // position is used, upright, and a press shrinks the pointer to 0.8.
        const double size = style.scale * (smooth ? frame.scale : frame.pressed ? 0.8 : 1);
        std::optional<Image> image = pointer_renderer::pointer(*artwork, smooth ? frame.smooth_x : frame.raw_x,
                                                               smooth ? frame.smooth_y : frame.raw_y, size,
                                                               smooth ? frame.tilt : 0, width, height);
        if (image) over(g < 1 ? image->vantle_opacity(g) : *image);
      }
    }
  }
  if (!overlay) return std::nullopt;
  // A ripple or pointer near the border can reach beyond the picture; the cut keeps the result
  // from growing when it is composited.
  return overlay->cropped(Rect{0, 0, width, height});
}

image::Image FrameComposer::pointed(const image::Image& picture, const SceneClip& clip, Time time, bool show_pointer,
                                    bool show_ripples, double width, double height) const {
  const std::optional<image::Image> overlay = pointer_overlay(clip, time, show_pointer, show_ripples, width, height);
  return overlay ? overlay->composited_over(picture) : picture;
}

}  // namespace corvelin
