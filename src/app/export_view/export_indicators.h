#pragma once
// How exporting shows progress: a bar of a known amount, a bar whose runner travels while none is known, a
// shimmering placeholder while a value is read, a ring, a spinner, the overlay painted over the thumbnail of
// a running, finished or failed export, and the rise the sheet and the top bar's chip come in with. They keep
// no state: the animated ones are functions of the time since a moment the caller keeps, stand still in a
// fixed pose when motion is reduced (the process's choice unless told), and the caller redraws while
// something moves; only the thumbnail overlay asks for its next frame itself. The pure reckoning each one
// draws from is beside it, for the tests.

#include <chrono>
#include <optional>

#include "app/drawing/drawing.h"
#include "app/timeline_view/clock.h"
#include "ui/element_tree/element.h"
#include "ui/elements/styled_element.h"

namespace corvelin::app::exporting {

// Time since the caller's moment, as whole seconds and nanoseconds.
using Elapsed = timeline_view::Clock;
// From `from` to `to`; none (zero) when `to` comes first.
Elapsed elapsed_between(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to);

// The share of the track a determinate bar fills: the fraction within 0..1 (not a number: 0).
double bar_fill(double fraction);
// The track, full width and `height` high, and its fill.
ui::Div progress_bar(double fraction, float height);

// Where the runner's left edge is, as a share of the 70 % it travels: 0.35 when still, else a triangle wave
// from 0 to 1 and back every 1.6 s.
double runner_travel(Elapsed elapsed, bool still);
// A 3 px track whose runner, 30 % of it, travels from the left edge to 70 % and back.
ui::Div indeterminate_bar(Elapsed elapsed, bool still);

// The shimmer's left edge as a share of the placeholder's width: from -0.4 to 1 every 1.2 s; 0.02 when
// motion is reduced.
double shimmer_left(Elapsed elapsed, bool reduced);
// A 10 px high placeholder line, as wide as its parent, with a light band crossing it.
ui::Div skeleton_shape(Elapsed elapsed);
ui::Div skeleton_shape(Elapsed elapsed, bool reduced);

// The ring in the bounds: a faint full circle, and from 12 o'clock clockwise the fraction (at most a full
// turn) in the accent. Strokes 2 px wide on the radius (side - 4) / 2.
void paint_ring(drawing::Drawing& d, drawing::Rect bounds, double fraction);
// A canvas `size` square, neither growing nor shrinking.
ui::AnyElement ring(double fraction, float size);

// The spinner's phase: (elapsed mod 0.8 s) / 0.8 s, or 0 when motion is reduced.
double spinner_phase(Elapsed elapsed, bool reduced);
// A dark full circle and a quarter turn of light arc starting `phase` of a turn past 12 o'clock.
void paint_spinner(drawing::Drawing& d, drawing::Rect bounds, double phase);
// A canvas `size` square with a 1 px top margin, neither growing nor shrinking.
ui::AnyElement spinner(Elapsed elapsed, float size);
ui::AnyElement spinner(Elapsed elapsed, float size, bool reduced);

// What the thumbnail overlay is drawn from.
struct ThumbOverlay {
  enum State : int { none = 0, exporting = 1, finished = 2, failed = 3 };
  int state = none;                      // 3 and above: failed
  double progress = 0;                   // 0..1
  Elapsed elapsed;                       // the caller's animation clock
  std::optional<double> since_finished;  // seconds since the export finished, when known
  bool still = false;                    // hold every motion
};
// Whether the overlay moves, and so wants another frame: while exporting, and for 0.9 s after finishing;
// never while held still.
bool thumb_overlay_moves(const ThumbOverlay& overlay);
// Paints the overlay over the thumbnail's bounds: the part still to export dimmed and striped with the
// progress head pulsing at its edge; a light band sweeping once across in the 0.9 s after finishing; the
// part a failed export never reached covered in red. True while it moves (`thumb_overlay_moves`).
bool paint_thumb_overlay(drawing::Drawing& d, drawing::Rect bounds, const ThumbOverlay& overlay);
// A canvas filling its parent that paints the overlay and asks the window for frames while it moves.
ui::AnyElement thumb_overlay(const ThumbOverlay& overlay);

// An entrance at animation progress `delta`: the element's opacity is the delta and, when rising, it sits
// (1 - delta) × 6 px below its place.
ui::Div rise(ui::Div element, float delta, bool rising);

}  // namespace corvelin::app::exporting
