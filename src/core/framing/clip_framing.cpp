/*
 * Turns a framing choice or a slow move into concrete picture settings, using only the values
 * passed in. Framing works on a copy of the clip's settings: it overwrites transform and crop,
 * then adds or strips two effects recognised by their type. A move yields a start and an end
 * transform built from a base one, and pans first measure how far the picture can shift before its
 * edge shows.
 */
#include "core/framing/clip_framing.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace corvelin {

namespace {

// For a picture that fills a 1920x1080 canvas at scale 1, scale 0.24 reaches 0.12 to each side of
// the centre, so the far edges lie at 0.983125 and 0.97: a margin of 32.4 pixels on both axes.
constexpr double kPipX = 0.863125;
constexpr double kPipY = 0.85;
constexpr double kPipScale = 0.24;

constexpr std::string_view kCornersType = "roundedCorners";
constexpr std::string_view kShadowType = "dropShadow";

bool usable(const PixelSize& s) {
  return std::isfinite(s.width) && std::isfinite(s.height) && s.width > 0 && s.height > 0;
}

// Ignores `enabled`, so an effect that is switched off still counts as present.
bool has_type(const std::vector<Effect>& effects, std::string_view type) {
  return std::any_of(effects.begin(), effects.end(), [&](const Effect& e) { return e.type == type; });
}

// The growth that turns a picture fitted inside the canvas into one that covers it.
double covering_scale(const PixelSize& media, const PixelSize& canvas) {
  // k fits the whole picture inside the canvas. 1920x1080 on 1080x1920 gives k = 0.5625 and a
  // fitted 1080x607.5; the height then needs 1920 / 607.5, about 3.16, to cover.
  const double k = std::min(canvas.width / media.width, canvas.height / media.height);
  const double s = std::max(canvas.width / (media.width * k), canvas.height / (media.height * k));
  return std::isfinite(s) ? s : 1.0;
}

enum class Axis { horizontal, vertical };

// How far the picture's centre can move along the axis at scale `scale` before an edge shows, as a
// fraction of the canvas; 0 when the sizes give no answer.
double slack(Axis axis, double scale, const PixelSize& source, const PixelSize& canvas) {
  if (!usable(source) || !usable(canvas)) return 0;
  const double k = std::min(canvas.width / source.width, canvas.height / source.height);
  const double fitted = axis == Axis::horizontal ? source.width * k : source.height * k;
  const double across = axis == Axis::horizontal ? canvas.width : canvas.height;
  // The overhang is shared by two edges, hence the half: a fitted width equal to the canvas at
  // scale 1.2 gives (1.2 - 1) / 2 = 0.1. A picture smaller than the canvas comes out negative and
  // ends as 0.
  const double s = (fitted * scale / across - 1) / 2;
  return std::isfinite(s) && s > 0 ? s : 0;  // a NaN counts as no slack
}

}  // namespace

Effect layout_preset_pip_corners(std::string id) {
  Effect e;
  e.id = std::move(id);
  e.type = std::string(kCornersType);
  e.enabled = true;
  e.params = {{"radius", ParamValue::number(129.6)}};
  return e;
}

Effect layout_preset_pip_shadow(std::string id) {
  Effect e;
  e.id = std::move(id);
  e.type = std::string(kShadowType);
  e.enabled = true;
  e.params = {{"angle", ParamValue::number(90)},
              {"blur", ParamValue::number(5)},
              {"distance", ParamValue::number(2)},
              {"opacity", ParamValue::number(28)}};
  return e;
}

VideoProperties layout_preset_apply(LayoutPreset preset, const std::optional<VideoProperties>& video,
                                    std::optional<MediaRole> role, std::string_view shadow_id,
                                    std::optional<std::string_view> corners_id, std::optional<PixelSize> media_size,
                                    std::optional<PixelSize> canvas_size) {
  VideoProperties v = video.value_or(VideoProperties{});
  v.layoutPreset = std::string(word_of(preset));
  v.transform.rotation = 0;
  switch (preset) {
    case LayoutPreset::full:
      v.transform.position = Point{0.5, 0.5};
      v.transform.scale = 1;
      v.crop = Crop{};
      break;
    case LayoutPreset::fill:
      v.transform.position = Point{0.5, 0.5};
      v.crop = Crop{};
      // The sizes must be present before they are dereferenced, and positive before covering_scale
      // divides by them.
      v.transform.scale = media_size && canvas_size && usable(*media_size) && usable(*canvas_size)
                              ? covering_scale(*media_size, *canvas_size)
                              : 1.0;
      break;
    case LayoutPreset::split:
      // An empty role compares unequal to camera, so unknown media goes left. 0.25 and 0.75 are
      // the middles of the two canvas halves.
      v.transform.position = Point{role == MediaRole::camera ? 0.75 : 0.25, 0.5};
      v.transform.scale = 1;
      v.crop = Crop{.left = 0.25, .top = 0, .right = 0.25, .bottom = 0};
      break;
    case LayoutPreset::pipRight:
      v.transform.position = Point{kPipX, kPipY};
      v.transform.scale = kPipScale;
      v.crop = Crop{};
      break;
    case LayoutPreset::pipLeft:
      v.transform.position = Point{1 - kPipX, kPipY};
      v.transform.scale = kPipScale;
      v.crop = Crop{};
      break;
  }
  if (v.cutout) v.cutout->enabled = false;
  if (preset == LayoutPreset::pipRight || preset == LayoutPreset::pipLeft) {
    // An effect already there keeps its identifier, parameters and place in the list, and the
    // identifier passed in goes unused.
    if (!has_type(v.effects, kCornersType)) {
      v.effects.push_back(
          layout_preset_pip_corners(corners_id ? std::string(*corners_id) : std::string(shadow_id) + "c"));
    }
    if (!has_type(v.effects, kShadowType)) v.effects.push_back(layout_preset_pip_shadow(std::string(shadow_id)));
  } else {
    // Matches by type alone, so corners or a shadow that did not come from a preset go too; the
    // remaining effects keep their order.
    std::erase_if(v.effects, [](const Effect& e) { return e.type == kCornersType || e.type == kShadowType; });
  }
  return v;
}

std::pair<Transform, Transform> motion_style_keyframes(MotionStyle style, const Transform& base, double amount,
                                                       PixelSize source_size, PixelSize canvas_size) {
  // A stored scale near the largest double would grow into an infinity; such a move does not grow.
  const double z = std::isfinite(amount * base.scale) ? amount * base.scale : base.scale;
  Transform grown = base;
  grown.scale = z;
  switch (style) {
    case MotionStyle::zoomIn: return {base, grown};
    case MotionStyle::zoomOut: return {grown, base};
    default: break;
  }
  const Axis axis = style == MotionStyle::panLeft || style == MotionStyle::panRight ? Axis::horizontal : Axis::vertical;
  double scale = base.scale;
  double room = slack(axis, scale, source_size, canvas_size);
  // Below 2% of the canvas the pan would hardly be seen. At scale 1.03 a canvas-shaped picture has
  // slack 0.015, so with amount 1.2 it pans at 1.236 with slack 0.118. Both ends get that scale,
  // so the picture does not zoom while it pans.
  if (room < 0.02) {
    scale = z;
    room = slack(axis, scale, source_size, canvas_size);
  }
  // Measured from the centre 0.5, not from the base position: slack 0.25 gives t = 0.2 and a path
  // between 0.7 and 0.3, leaving a fifth of the slack unused at each end.
  const double t = 0.8 * room;
  Transform from = base;
  Transform to = base;
  from.scale = scale;
  to.scale = scale;
  switch (style) {
    case MotionStyle::panLeft:
      from.position.x = 0.5 + t;
      to.position.x = 0.5 - t;
      break;
    case MotionStyle::panRight:
      from.position.x = 0.5 - t;
      to.position.x = 0.5 + t;
      break;
    case MotionStyle::panUp:
      from.position.y = 0.5 + t;
      to.position.y = 0.5 - t;
      break;
    case MotionStyle::panDown:
      from.position.y = 0.5 - t;
      to.position.y = 0.5 + t;
      break;
    default: break;
  }
  return {from, to};
}

}  // namespace corvelin
