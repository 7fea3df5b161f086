/*
 * Turns an elapsed time or a fraction into a pose, and the pose into styled elements or strokes.
 * The bars and the placeholder are elements built for one instant, so they advance only when the
 * caller builds them again with a later time. The ring, the spinner and the thumbnail overlay are
 * canvases that capture their values and draw them at paint time through a PainterDrawing. Their
 * paint functions take any Drawing, so the same strokes can also go to a recorder. Times pass
 * through one wrapping cycle helper, and fractions for the bar and the overlay through one clamp.
 */
#include "app/export_view/export_indicators.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <utility>

#include "app/controls/rise.h"
#include "app/drawing/painter_drawing.h"
#include "app/export_view/export_widgets.h"
#include "app/shell/fonts.h"
#include "app/shell/model/motion.h"
#include "app/timeline_view/primitives.h"
#include "ui/elements/canvas.h"
#include "ui/style/background.h"
#include "ui/style/colour.h"
#include "ui/style/length.h"
#include "ui/widgets/animation.h"

namespace corvelin::app::exporting {

// The clamp comes before the casts to unsigned, where a negative count would wrap to an enormous
// time. 1.25 s is 1,250,000,000 ns and becomes {1, 250000000}.
Elapsed elapsed_between(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to) {
  const auto ns = std::max<std::int64_t>(0, std::chrono::duration_cast<std::chrono::nanoseconds>(to - from).count());
  return {static_cast<std::uint64_t>(ns / 1'000'000'000), static_cast<std::uint32_t>(ns % 1'000'000'000)};
}
namespace {

constexpr double kTurn = 2 * std::numbers::pi;
// How long the light band of a finished export takes to cross.
constexpr double kSweepSeconds = 0.9;
constexpr std::uint32_t kLight = 0xA1A1A1;
const drawing::Colour kAccentColour = drawing::hex(kAccent);
const drawing::Colour kWhite = drawing::hex(0xFFFFFF);

// The place in a repeating cycle, 0 to 1.
double cycle(Elapsed elapsed, double period) { return std::fmod(elapsed.value(), period) / period; }

ui::Hsla white(float alpha) {
  ui::Hsla colour = ui::rgb(0xFFFFFF);
  colour.a = alpha;
  return colour;
}

// A band over the full height of its relatively placed parent, `left` and `width` in percent of its width.
ui::Div band(float left, float width) {
  return ui::div().absolute().top(0).bottom(0).left(ui::percent(left)).w(ui::percent(width));
}

// The centre and radius of a ring or spinner drawn in the bounds.
timeline_view::Ring ring_in(drawing::Rect bounds) {
  // The radius comes from the width alone, so the bounds should be square. A 24 px square gives
  // radius 10, and a 2 px stroke then reaches 11, one pixel inside the edge.
  return timeline_view::Ring{0, 0, bounds.x + bounds.w / 2, bounds.y + bounds.h / 2, (bounds.w - 4) / 2};
}

// A canvas the size of a square that paints through the application's drawing.
template <class Paint>
ui::Canvas square_canvas(Paint paint, float size) {
  // The paint callable is moved into the canvas because it runs after this function has returned;
  // whatever it captures must therefore be held by value.
  return ui::canvas([paint = std::move(paint)](const ui::Bounds& b, ui::PaintContext& pcx) {
           const drawing::Rect rect{b.origin.x, b.origin.y, b.size.width, b.size.height};
           drawing::PainterDrawing d(pcx.painter(), pcx.window(), rect, std::string(fonts::kInterfaceFamily),
                                     std::string(fonts::kMonospaceFamily));
           paint(d, rect);
         })
      .size(size)
      .flex_none();
}

}  // namespace

// Not-a-number is caught first because std::clamp's comparisons are all false for it and would
// hand it back unchanged, to become a width.
double bar_fill(double fraction) { return std::isnan(fraction) ? 0.0 : std::clamp(fraction, 0.0, 1.0); }

ui::Div progress_bar(double fraction, float height) {
  return ui::div()
      .w_full()
      .h(height)
      .rounded(2)
      .bg(white(0.08f))
      .overflow_hidden()
      .child(ui::div()
                 .h_full()
                 .w(ui::percent(static_cast<float>(bar_fill(fraction) * 100)))
                 .rounded(2)
                 .bg(ui::rgb(kLight)));
}

double runner_travel(Elapsed elapsed, bool still) {
  if (still) return 0.35;
  const double p = cycle(elapsed, 1.6);
  return p < 0.5 ? 2 * p : 2 * (1 - p);
}

ui::Div indeterminate_bar(Elapsed elapsed, bool still) {
  // The runner is 30 % wide, so its left edge may go no further than 70 % if it is to stay whole
  // inside the track. The still pose lands at 0.7 × 0.35 = 24.5 %.
  const auto left = static_cast<float>(0.7 * runner_travel(elapsed, still) * 100);
  return ui::div()
      .relative()
      .w_full()
      .h(3)
      .rounded(2)
      .bg(white(0.08f))
      .overflow_hidden()
      .child(band(left, 30).rounded(2).bg(ui::rgb(kLight)));
}

double shimmer_left(Elapsed elapsed, bool reduced) {
  if (reduced) return 0.02;
  // The band is 40 % wide, so it starts wholly left of the placeholder and ends wholly right of
  // it; the parent clips both, which hides the jump back. At 0.6 s it stands at 0.7 - 0.4 = 0.3.
  return 1.4 * cycle(elapsed, 1.2) - 0.4;
}

ui::Div skeleton_shape(Elapsed elapsed) { return skeleton_shape(elapsed, motion::reduce_motion()); }

ui::Div skeleton_shape(Elapsed elapsed, bool reduced) {
  // The transparent end keeps the band's own colour with only the alpha at zero, so the gradient
  // fades without passing through another tint.
  ui::Hsla clear = ui::rgb(0x262626);
  clear.a = 0;
  const auto left = static_cast<float>(shimmer_left(elapsed, reduced) * 100);
  return ui::div()
      .relative()
      .h(10)
      .rounded(5)
      .bg(ui::rgb(0x1A1A1A))
      .overflow_hidden()
      .child(band(left, 40).bg(ui::linear_gradient(90, {clear, 0}, {ui::rgb(0x262626), 1})));
}

void paint_ring(drawing::Drawing& d, drawing::Rect bounds, double fraction) {
  const timeline_view::Ring ring = ring_in(bounds);
  ring(d, drawing::hex(0xFFFFFF, 0.13f), kTurn);
  // The cap keeps a fraction such as 3 to a single turn. Zero, negative and not-a-number all fail
  // the test and leave the faint circle alone.
  if (fraction > 0) ring(d, kAccentColour, std::min(fraction, 1.0) * kTurn);
}

ui::AnyElement ring(double fraction, float size) {
  return ui::AnyElement(
      square_canvas([fraction](drawing::Drawing& d, drawing::Rect rect) { paint_ring(d, rect, fraction); }, size));
}

double spinner_phase(Elapsed elapsed, bool reduced) { return reduced ? 0.0 : cycle(elapsed, 0.8); }

void paint_spinner(drawing::Drawing& d, drawing::Rect bounds, double phase) {
  const timeline_view::Ring ring = ring_in(bounds);
  ring(d, drawing::hex(0x2A2A2A), kTurn);
  // The second angle is where the arc starts: phase 0.25 draws from three o'clock to six.
  ring(d, drawing::hex(kLight), kTurn / 4, kTurn * phase);
}

ui::AnyElement spinner(Elapsed elapsed, float size) { return spinner(elapsed, size, motion::reduce_motion()); }

ui::AnyElement spinner(Elapsed elapsed, float size, bool reduced) {
  // The phase is fixed when the element is built, not when it paints, so turning the arc takes a
  // new element.
  const double phase = spinner_phase(elapsed, reduced);
  return ui::AnyElement(
      square_canvas([phase](drawing::Drawing& d, drawing::Rect rect) { paint_spinner(d, rect, phase); }, size)
          .margin_top(1));
}

// The end of the sweep is exclusive: at exactly 0.9 s this is false, and painting, which asks the
// same question, draws no band. A negative time since finishing also counts as no motion.
bool thumb_overlay_moves(const ThumbOverlay& overlay) {
  if (overlay.still) return false;
  if (overlay.state == ThumbOverlay::exporting) return true;
  return overlay.state == ThumbOverlay::finished && overlay.since_finished && *overlay.since_finished >= 0 &&
         *overlay.since_finished < kSweepSeconds;
}

bool paint_thumb_overlay(drawing::Drawing& d, drawing::Rect bounds, const ThumbOverlay& overlay) {
  const auto [x, y, w, h] = bounds;
  // Written as negations so that a not-a-number size is refused too. Returning here, before the
  // clip is pushed, keeps pushes and pops in balance.
  if (overlay.state <= ThumbOverlay::none || !(w > 0) || !(h > 0)) return false;
  const double f = bar_fill(overlay.progress) * w;
  // What lies right of the progress: the part still to export, or that a failed export never reached.
  const drawing::Rect rest{x + f, y, w - f, h};
  d.push_clip(bounds);
  if (overlay.state == ThumbOverlay::exporting) {
    // At full progress nothing is left to dim, and only the head is drawn.
    if (w > f) {
      d.quad(drawing::box(rest, drawing::hex(0x0A0A0A, 0.8f)));
      const double phase = overlay.still ? 0.0 : cycle(overlay.elapsed, 1.4);
      timeline_view::stripes(d, rest, drawing::hex(0xFFFFFF, 0.05f), static_cast<float>(phase), 0, 0);
    }
    const auto k = static_cast<float>(timeline_view::pulse(overlay.elapsed, overlay.still));
    // Three bands share the centre x + f, the widest first so the bright 2 px core lies on top.
    // The pulse scales just the two glows. Near 0 and 1 part of the glow falls outside the
    // thumbnail, where the clip cuts it.
    d.quad(drawing::box({x + f - 11, y, 22, h}, drawing::with_alpha(kAccentColour, 0.18f * k)));
    d.quad(drawing::box({x + f - 5, y, 10, h}, drawing::with_alpha(kAccentColour, 0.34f * k)));
    d.quad(drawing::box({x + f - 1, y, 2, h}, drawing::with_alpha(kWhite, 0.95f)));
  } else if (overlay.state == ThumbOverlay::finished) {
    if (thumb_overlay_moves(overlay)) {
      // One light band sweeps from just left of the frame to just right of it, easing out.
      const double l = 0.4 * w;
      // u runs from 1 down to 0, and its cube makes the band fast at first and slow at the end.
      // With w = 200 and l = 80, e goes from -80 to 280, so the band covers -120 to -40 at the
      // start and 240 to 320 at the end, out of sight both times.
      const double u = 1 - *overlay.since_finished / kSweepSeconds;
      const double e = (2 * l + w) * (1 - u * u * u) - l;
      const drawing::Colour clear = drawing::with_alpha(kWhite, 0);
      const drawing::Colour light = drawing::with_alpha(kWhite, 0.19f);
      // Two mirrored halves meet at e, so the light is strongest in the middle of the band and
      // fades out on both sides.
      d.quad(drawing::filled({x + e - l / 2, y, l / 2, h}, drawing::gradient(100, clear, light)));
      d.quad(drawing::filled({x + e, y, l / 2, h}, drawing::gradient(100, light, clear)));
    }
  } else if (w > f) {
    // Every state above finished comes here. The stripes are given a fixed phase, so a failed
    // export stands still.
    d.quad(drawing::box(rest, drawing::hex(0x1A0A08, 0.8f)));
    timeline_view::stripes(d, rest, drawing::hex(0xE5533A, 0.12f), 0, 0, 0);
  }
  d.pop_clip();
  return thumb_overlay_moves(overlay);
}

ui::AnyElement thumb_overlay(const ThumbOverlay& overlay) {
  // Painting cannot ask for a frame, so the prepaint works out whether the overlay moves.
  return ui::AnyElement(ui::canvas(
                            [overlay](const ui::Bounds&, ui::PrepaintContext& cx) {
                              // The overlay is captured by value, so the requested frame shows a
                              // later moment only if the caller has built the element again with
                              // new times.
                              if (thumb_overlay_moves(overlay)) ui::request_next_frame(cx);
                            },
                            [overlay](const ui::Bounds& b, ui::PaintContext& pcx) {
                              const drawing::Rect rect{b.origin.x, b.origin.y, b.size.width, b.size.height};
                              drawing::PainterDrawing d(pcx.painter(), pcx.window(), rect,
                                                        std::string(fonts::kInterfaceFamily),
                                                        std::string(fonts::kMonospaceFamily));
                              (void)paint_thumb_overlay(d, rect, overlay);
                            })
                            .absolute()
                            .inset(0));
}

ui::Div rise(ui::Div element, float delta, bool rising) {
  // rise_at is given the opposite sense of the flag, hence the negation.
  const controls::Rise at = controls::rise_at(delta, !rising);
  return std::move(element).opacity(at.opacity).top(at.offset);
}

}  // namespace corvelin::app::exporting
