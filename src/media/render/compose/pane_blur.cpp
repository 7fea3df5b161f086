// Motion blur of look panes: a pane's window moves with a zoom or with the screen's fill camera, and the pane
// shows its picture averaged across the window's path during the shutter, the pointer drawn sharp on top.

#include <algorithm>
#include <cmath>

#include "core/framing/zoom_track.h"
#include "media/image/geometry.h"
#include "media/render/compose/frame_composer.h"
#include "media/render/compose/frame_sources.h"
#include "media/render/geometry/motion_blur.h"
#include "media/render/look/look_renderer.h"
#include "media/render/scene/scene_zooms.h"

namespace corvelin {
namespace {

using image::Image;

constexpr Rect kUnit{0, 0, 1, 1};

// Drops the sign of the sizes but leaves x and y alone, so {1, 0, -0.5, 1} becomes {1, 0, 0.5, 1}
// and the corner does not move.
Rect folded(const Rect& r) { return Rect{r.x, r.y, std::abs(r.width), std::abs(r.height)}; }

// Compares exactly, without a tolerance, and ignores the sign of the sizes just as folded() does.
bool differ(const Rect& a, const Rect& b) {
  return a.x != b.x || a.y != b.y || std::abs(a.width) != std::abs(b.width) || std::abs(a.height) != std::abs(b.height);
}

// The share of the canvas's shorter side kept clear around the arrangement, for the padding and the screen's shadow.
double look_margin(const LookScene& look) {
  const CanvasStyle& canvas = look.canvas;
  double margin = std::isfinite(canvas.padding) ? std::clamp(canvas.padding, 0.0, 0.2) : 0;
  const double shadow = std::isfinite(canvas.screen.shadow) ? std::clamp(canvas.screen.shadow, 0.0, 1.0) : 0;
  if (canvas.reservesShadowSpace && shadow > 0) {
    const double g = shadow * 0.135;
    const double z = std::isfinite(look.screen.scale) && look.screen.scale > 1 ? look.screen.scale : 1;
    // At shadow 1 and scale 1, g is 0.135 and the middle term about 0.106, so g wins over a
    // smaller padding. At scale 2 the middle term rises to about 0.303. The cap of 0.4 leaves at
    // least a fifth of the shorter side.
    margin = std::min(std::max({g, (1 - 1 / (z * (2 * g + 1))) * 0.5, margin}), 0.4);
  }
  return margin;
}

}  // namespace

// An empty result tells pane_content to draw the pane sharp. The cheap tests come first, and the
// path is sampled only for a pane that may move.
std::optional<std::vector<Rect>> FrameComposer::blur_windows_pane(const PaneDraw& pane, const std::optional<Rect>& fill,
                                                                  Time time) const {
  const PanePlacement& placement = pane.placement;
  if (!(scene->motion_blur > 0) || placement.role == PanePlacementRole::Overlay || !(placement.rect.width != 0) ||
      !(placement.rect.height != 0) || !scene->zooms) {
    return std::nullopt;
  }
  const SceneZooms& zooms = *scene->zooms;
  const double shutter = scene->frame_duration.seconds();
  const bool screen_fill = placement.source == LayoutSource::screen && fill.has_value();

  bool moves = false;
  if (zooms.zooms) {
    const std::optional<ZoomState> zoom = track_zoom(*zooms.zooms, time);
    // An active zoom on this source counts as movement even while it holds steady; the sampling
    // further down works from the actual windows.
    moves = zoom && zoom->target == placement.source && zoom->amount > 0;
  }
  if (!moves && screen_fill) {
    const double t = time.seconds();
    // The fill camera is compared half a shutter before and after the frame, which at 30 frames a
    // second is 1/60 s either way.
    moves = differ(SceneFollow::fill_window(zooms.follow, *fill, true, t - shutter / 2),
                   SceneFollow::fill_window(zooms.follow, *fill, true, t + shutter / 2));
  }
  if (!moves) return std::nullopt;

  const std::optional<LookScene> look = scene->look_in_force();
  if (!look) return std::nullopt;
  const double w = scene->canvas_width, h = scene->canvas_height;
  // The margin is taken off both sides: on a 1920 × 1080 canvas a margin of 0.1 removes 216,
  // leaving 1704 × 864.
  const double m = std::min(w, h) * look_margin(*look) * 2;
  const double width = std::max(w - m, 0.0), height = std::max(h - m, 0.0);

  // Gives the window at any moment of the shutter. It captures by reference, so it must not
  // outlive this call. Where no window applies, the whole picture stands in.
  const motion_blur::WindowAt at = [&](Time tau) -> std::optional<Rect> {
    std::optional<Rect> base;
    if (screen_fill) base = folded(SceneFollow::fill_window(zooms.follow, *fill, true, tau.seconds()));
    return SceneZooms::window(zooms, placement.source, base, tau, true, placement.zoom_weight).value_or(kUnit);
  };
  std::optional<std::vector<Rect>> windows = motion_blur::windows(time, at, shutter, scene->motion_blur, width, height);
  if (windows) {
    for (Rect& r : *windows) r = folded(r);
  }
  return windows;
}

Image FrameComposer::pane_content(const Image& picture, const PaneDraw& pane, const std::optional<Image>& pointer,
                                  const std::optional<Rect>& fill, Time time) const {
  const Rect e = picture.extent();
  // The scale below divides by the window's size in the picture, so an infinite or empty extent
  // goes straight to the unblurred path.
  if (image::is_finite(e) && e.width != 0 && e.height != 0) {
    if (const std::optional<std::vector<Rect>> windows = blur_windows_pane(pane, fill, time)) {
      const Rect current = look_renderer::window_in(e, pane.window.value_or(kUnit));
      const Rect& box = pane.placement.rect;
      double scale = box.width / current.width;
      // A filling pane must be covered both ways, so the larger ratio counts: a 1600 × 900 window
      // in an 800 × 600 box gives 0.5 and 0.667, and 0.667 is used.
      if (pane.placement.fills) scale = std::max(scale, box.height / current.height);
      std::vector<Rect> rectangles;
      rectangles.reserve(windows->size());
      for (const Rect& w : *windows) rectangles.push_back(look_renderer::window_in(e, w));
      const Image blurred = motion_blur::render(picture, rectangles, current, scale);
      // The pointer is laid on after the averaging and cut to the current window, which keeps it
      // sharp and inside the pane.
      return pointer ? pointer->cropped(current).composited_over(blurred) : blurred;
    }
  }
  // Cropping to e stops a pointer that hangs over the edge from enlarging the picture, which would
  // shift the window taken from its extent.
  const Image shown = pointer ? pointer->composited_over(picture).cropped(e) : picture;
  return look_renderer::cropped(shown, pane.window);
}

std::optional<Image> FrameComposer::pointer_picture(const render::LayerRef& layer, const SceneClip& clip, Time time,
                                                    const FrameSources& sources) const {
  if (!scene->clip(clip.clip.id) || !scene->pointers.clips.contains(clip.clip.id) || !layer.lane ||
      clip.clip.content.kind() != ClipContent::Kind::media) {
    return std::nullopt;
  }
  const std::optional<VideoProperties> v = video_at(clip, time, nullptr);
  if (!v) return std::nullopt;
  // The frame is fetched only for its size: the pointer is placed in the picture as it stands
  // after orientation.
  const std::optional<Image> f = frame(*layer.lane, clip.picture_track, clip.picture_damage, clip, time, sources);
  if (!f) return std::nullopt;
  const Rect e = oriented(*f, clip.orientation).extent();
  const double w = e.width, h = e.height;
  // Asks for the pointer without ripples. The overlay then gets the same crop as the video, so the
  // two still line up, and a crop that leaves nothing yields no pointer.
  const std::optional<Image> overlay = pointer_overlay(clip, time, true, false, w, h);
  if (!overlay) return std::nullopt;
  return crop_kept(*overlay, v->crop, w, h);
}

}  // namespace corvelin
