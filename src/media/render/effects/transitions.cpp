/*
 * Draws one moment of a transition by turning the time into progress from 0 to 1 and handing both
 * sides to the routine for its type. Each routine applies its own easing: dissolves and fades use
 * the progress as it is, while the moving types and the wipe ease it first. Offsets and directions
 * count y downwards but images count it upwards, so vertical moves change sign when they are
 * applied. Blurs clamp the image to its edges first, which makes it unbounded, and crop it again
 * afterwards.
 */
#include "media/render/effects/transitions.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/params/keyframes.h"
#include "media/image/filter.h"

namespace corvelin::transition_renderer {

namespace {

using image::Affine;
using image::Filter;
using image::Image;

// NaN needs its own test because clamp would pass it through.
double unit(double t) { return std::isnan(t) ? 0.0 : std::clamp(t, 0.0, 1.0); }

double cubic(double t) { return easing_apply(Easing::easeInOut, t); }

bool vertical(std::optional<Direction> direction) { return direction == Direction::up || direction == Direction::down; }

Point vector_of(std::optional<Direction> direction) {
  switch (direction.value_or(Direction::left)) {
    case Direction::up: return {0, -1};
    case Direction::down: return {0, 1};
    case Direction::left: return {-1, 0};
    case Direction::right: return {1, 0};
  }
  return {-1, 0};
}

Image translated(const Image& image, double dx, double dy) { return image.transform(Affine{1, 0, 0, 1, dx, dy}); }

Image darkened(const Image& image, double factor) {
  // Full brightness returns the image itself, so no kernel is added to the graph.
  if (factor >= 1) return image;
  return image.kernel(image::Op::scale_rgb, {image::Vec4{static_cast<float>(std::max(factor, 0.0))}});
}

Image through_black(const std::optional<Image>& from, const std::optional<Image>& to, double m, const Rect& canvas) {
  // With both sides the fade has two halves that meet in black: progress 0.25 shows the outgoing
  // side at half brightness, 0.75 the incoming one. At exactly 0.5 the incoming side is already
  // chosen, with factor 0. A lone side fades over the whole duration instead.
  if (from && to) return (m < 0.5 ? darkened(*from, 1 - 2 * m) : darkened(*to, 2 * m - 1)).cropped(canvas);
  if (from) return darkened(*from, 1 - m).cropped(canvas);
  if (to) return darkened(*to, m).cropped(canvas);
  return Image::color(RGBA{0, 0, 0, 0}).cropped(canvas);
}

Image zoom_through(const Image& a, const Image& b, double m, double width, double height, const Rect& canvas) {
  const double u = cubic(std::max(m, 0.0));
  // The sides mix only in the middle of the move, while u runs from 0.35 to 0.65; outside it one
  // side is shown alone.
  const double c = u < 0.35 ? 0.0 : u > 0.65 ? 1.0 : cubic((u - 0.35) / 0.3);
  const double cx = width / 2;
  const double cy = height / 2;
  const auto scaled = [&](const Image& image, double s) {
    // The translation keeps the centre fixed: with cx = 4 and s = 2, x = 4 goes to 8 - 4 = 4.
    return image.transform(Affine{s, 0, 0, s, cx * (1 - s), cy * (1 - s)});
  };
  // The outgoing side grows from 1 to 2 while the incoming one shrinks from 2 to 1, so both are
  // magnified by 1.5 at the midpoint.
  const Image mix = dissolve(scaled(a, 1 + u), scaled(b, 2 - u), canvas, c);
  // The blur peaks at u = 0.5 with 2% of the shorter side, 43.2 for 2160, and is zero at both
  // ends. Canvases of 50 pixels or less never pass the test below.
  const double z = std::min(width, height) * 0.02 * (1 - std::abs(2 * u - 1));
  if (!(z > 1)) return mix;
  return mix.clamped_to_extent().filter(Filter{Filter::ZoomBlur{z, Point{cx, cy}}}).cropped(canvas);
}

}  // namespace

double quartic_ease_in_out(double t) {
  t = unit(t);
  return t < 0.5 ? 8 * t * t * t * t : 1 - 0.5 * std::pow(2 - 2 * t, 4);
}

Image render(const render::TransitionRef& transition, const std::optional<Image>& from, const std::optional<Image>& to,
             Time time, Time frame_duration, double width, double height) {
  const Rect canvas{0, 0, width, height};
  const Image clear = Image::color(RGBA{0, 0, 0, 0}).cropped(canvas);
  const Image a = from.value_or(clear);
  const Image b = to.value_or(clear);
  // The test also catches negative durations and keeps the division from meeting zero. Times
  // outside the transition hold at its first or last state.
  const double m = transition.duration.flicks < 1
                       ? 1.0
                       : unit((time.seconds() - transition.start.seconds()) / transition.duration.seconds());
  const std::optional<Direction> direction = transition.transition.direction;
  switch (const TransitionType type = transition.transition.type) {
    case TransitionType::dissolve: return dissolve(a, b, canvas, m);
    case TransitionType::fadeToBlack:
    case TransitionType::fadeFromBlack: return through_black(from, to, m, canvas);
    case TransitionType::push:
    case TransitionType::slide:
    case TransitionType::cutSlide: {
      const Offsets o = offsets(type, direction, m);
      // The incoming side lies on top, which a slide needs because its outgoing side stays in
      // place underneath.
      const Image moved = translated(b, width * o.to_dx, -height * o.to_dy)
                              .composited_over(translated(a, width * o.from_dx, -height * o.from_dy));
      if (type == TransitionType::cutSlide) {
        // The crop is needed here too, since the blur step returns its input uncropped when the
        // travel is too short.
        return motion_blurred(moved, transition, frame_duration, m, width, height).cropped(canvas);
      }
      return moved.cropped(canvas);
    }
    case TransitionType::wipe: return wipe(a, b, direction, cubic(m), width, height);
    case TransitionType::zoom: return zoom_through(a, b, m, width, height, canvas);
  }
  return b.cropped(canvas);
}

Image dissolve(const Image& from, const Image& to, const Rect& rect, double t) {
  // Written as a negation so that NaN draws the start.
  if (!(t > 0)) return from.cropped(rect);
  if (t >= 1) return to.cropped(rect);
  return from.cropped(rect).filter(Filter{Filter::Dissolve{t, to.cropped(rect)}}).cropped(rect);
}

Image wipe(const Image& from, const Image& to, std::optional<Direction> direction, double t, double width,
           double height) {
  const double d = vertical(direction) ? height : width;
  const double f = d * 0.06;
  // The edge starts and ends one softness width outside the canvas, so no part of the ramp shows
  // at t = 0 or 1. For d = 100, f is 6, p runs from -6 to 106, and the ramp at t = 0.5 spans 47 to
  // 53.
  const double p = t * (d + 2 * f) - f;
  Point white;
  Point black;
  switch (direction.value_or(Direction::left)) {
    case Direction::up:
      // Image y grows upwards, so white at the lower y reveals the incoming side from the bottom.
      white = {0, p - f / 2};
      black = {0, p + f / 2};
      break;
    case Direction::down:
      white = {0, d - p + f / 2};
      black = {0, d - p - f / 2};
      break;
    case Direction::right:
      white = {p - f / 2, 0};
      black = {p + f / 2, 0};
      break;
    case Direction::left:
      white = {d - p + f / 2, 0};
      black = {d - p - f / 2, 0};
      break;
  }
  const Rect canvas{0, 0, width, height};
  const Image mask =
      Image::generate(Filter{Filter::LinearGradient{white, black, RGBA{1, 1, 1, 1}, RGBA{0, 0, 0, 1}}}).cropped(canvas);
  // White in the mask shows the incoming side, black the outgoing one.
  return to.cropped(canvas).filter(Filter{Filter::BlendWithMask{from.cropped(canvas), mask}}).cropped(canvas);
}

Offsets offsets(TransitionType type, std::optional<Direction> direction, double t) {
  const Point v = vector_of(direction);
  switch (type) {
    case TransitionType::push:
    case TransitionType::cutSlide: {
      const double e = type == TransitionType::push ? cubic(t) : quartic_ease_in_out(t);
      // The incoming side trails by exactly one canvas, so the two stay edge to edge: a push to
      // the left at half way gives -0.5 and 0.5.
      return {v.x * e, v.y * e, v.x * (e - 1), v.y * (e - 1)};
    }
    case TransitionType::slide: {
      const double e = cubic(t);
      return {0, 0, v.x * (e - 1), v.y * (e - 1)};
    }
    default: return {};
  }
}

Image motion_blurred(const Image& image, const render::TransitionRef& transition, Time frame_duration, double t,
                     double width, double height) {
  const double d = transition.duration.seconds();
  if (!(d > 0)) return image;
  // A quarter of a frame as a share of the progress. Sampling the easing this far before and after
  // t measures the movement over half a frame; the easing limits both samples to 0..1.
  const double s = frame_duration.seconds() / d * 0.25;
  const double e1 = quartic_ease_in_out(t + s);
  const double e0 = quartic_ease_in_out(t - s);
  const bool up_down = vertical(transition.transition.direction);
  const double span = up_down ? height : width;
  const double travel = span * std::abs(e1 - e0) / 3;
  if (!(travel > 1)) return image;
  const double angle = up_down ? std::numbers::pi / 2 : 0.0;
  // The radius is half the streak but at most 2% of the span. At 1920 wide, a cut slide of 0.5 s
  // at 30 frames a second travels about 81 pixels at its midpoint, so the limit of 38.4 applies
  // instead of 40.6.
  return image.clamped_to_extent()
      .filter(Filter{Filter::MotionBlur{std::min(span * 0.02, travel * 0.5), angle}})
      .cropped(Rect{0, 0, width, height});
}

}  // namespace corvelin::transition_renderer
