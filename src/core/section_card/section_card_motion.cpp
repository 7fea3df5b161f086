/*
 * Works out what a section card shows at a given time from its duration and aspect alone; no state
 * is kept, so times may be asked for in any order. bands and reveal turn the time into progress
 * through a wipe window, and edge_at eases that progress into the place of a slanted edge.
 * content_progress and cursor_lit share the text's start at 0.52 s and its end at 0.97 s, scaled
 * like the windows.
 */
#include "core/section_card/section_card_motion.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/numeric/saturating.h"

namespace corvelin {

namespace {

// Cards at least this long run the nominal timing; shorter ones scale every offset and window by
// duration / nominal_length, except the cursor's blink period.
constexpr double nominal_length = 1.76;
constexpr double window_length = 0.72;
// One phase, lit or dark, so a full blink takes 1.06 s.
constexpr double blink_period = 0.53;
constexpr double band_width = 0.46;
constexpr double tan_16_degrees = 0.2867453857588079;
// The travel floor is the single-precision value of 1.7112.
constexpr double travel_floor = static_cast<double>(1.7112f);

double scale_of(double duration) { return duration >= nominal_length ? 1.0 : duration / nominal_length; }

// Half-open, so of two adjoining windows just one holds at the boundary. False for a NaN time and
// for a zero length, which keeps the divisions by length behind it from dividing by zero.
bool within(double t, double start, double length) { return length > 0 && start <= t && t < start + length; }

}  // namespace

double CubicBezier::value(double x) const {
  if (!(x > 0)) return 0;
  if (x >= 1) return 1;
  const auto bx = [&](double t) { return 3 * (1 - t) * (1 - t) * t * x1 + 3 * (1 - t) * t * t * x2 + t * t * t; };
  const auto by = [&](double t) { return 3 * (1 - t) * (1 - t) * t * y1 + 3 * (1 - t) * t * t * y2 + t * t * t; };
  const auto slope = [&](double t) {
    return 3 * (1 - t) * (1 - t) * x1 + 6 * (1 - t) * t * (x2 - x1) + 3 * t * t * (1 - x2);
  };
  constexpr double tolerance = 1e-9;

  // Newton's method on x(t), starting at t = x.
  double t = x;
  for (int step = 0; step < 7; ++step) {
    const double error = bx(t) - x;
    if (std::fabs(error) < tolerance) return by(t);
    const double d = slope(t);
    // A step over a nearly flat slope would fling t far away.
    if (std::fabs(d) < 1e-6) break;
    t -= error / d;
  }
  // The t of the seventh step has not been tested inside the loop.
  if (std::fabs(bx(t) - x) < tolerance) return by(t);

  // Bisection starts again from x, not from where Newton stopped.
  double lo = 0;
  double hi = 1;
  t = x;
  for (int halving = 0; halving < 60; ++halving) {
    // Halving relies on x(t) rising with t, which holds while x1 and x2 lie within 0 to 1.
    const double b = bx(t);
    if (std::fabs(b - x) < tolerance) break;
    (b < x ? lo : hi) = t;
    t = (lo + hi) / 2;
  }
  return by(t);
}

SectionCardMotion SectionCardMotion::create(double duration, double aspect) {
  return SectionCardMotion{duration >= 0 ? duration : 0, aspect > 0 ? aspect : 0.5625};
}

SectionCardMotionBand SectionCardMotion::edge_at(double p) const {
  const double slant = aspect * tan_16_degrees;
  // Far enough left that the band's right side is still off the frame at the bottom row: aspect
  // 0.5625 needs -0.546, so -0.62 applies.
  const double start = std::min(-0.005 - (slant / 2 + band_width), -0.62);
  // Ends the sweep with the edge's top end at least 0.005 past the right side.
  const double travel = std::max(slant / 2 + (1 - start) + 0.005, travel_floor);
  return SectionCardMotionBand{start + travel * sweep_curve.value(p), slant, aspect};
}

SectionCardBands SectionCardMotion::bands(double t) const {
  const double k = scale_of(duration);
  const double length = window_length * k;
  const std::array<double, 3> entering = {0, 0.08 * k, 0.16 * k};
  // Band 2 leaves with the wipe-out and ends with the card; at 4 s the starts are 3.12, 3.20 and
  // 3.28.
  const std::array<double, 3> leaving = {duration - 0.88 * k, duration - 0.80 * k, duration - 0.72 * k};
  SectionCardBands out;
  for (const auto* starts : {&entering, &leaving}) {
    for (int i = 0; i < 3; ++i) {
      const double start = (*starts)[static_cast<std::size_t>(i)];
      if (within(t, start, length)) out.push_back({i, edge_at((t - start) / length)});
    }
  }
  return out;
}

SectionCardReveal SectionCardMotion::reveal(double t) const {
  const SectionCardReveal outside{std::nullopt, std::nullopt, true};
  if (!(t >= 0 && t < duration)) return outside;
  const double length = window_length * scale_of(duration);
  const double wipe_out_start = duration - length;
  // The wipe-out window's end, computed as start plus length, may fall short of the duration.
  if (t >= wipe_out_start + length) return outside;
  SectionCardReveal reveal;
  // The same window as entering band 0, so that band's left edge rides on the wipe.
  if (within(t, 0, length)) reveal.wipe_in = edge_at(t / length);
  if (within(t, wipe_out_start, length)) reveal.wipe_out = edge_at((t - wipe_out_start) / length);
  return reveal;
}

double SectionCardMotion::content_progress(double t) const {
  const double k = scale_of(duration);
  // A card of length 0 would divide by zero below.
  if (!(k > 0)) return 1;
  return content_curve.value((t - 0.52 * k) / (0.45 * k));
}

bool SectionCardMotion::cursor_lit(double duration, double t) {
  if (!(duration >= 0)) duration = 0;
  const double k = scale_of(duration);
  const double window_end = duration - 0.88 * k;
  if (!(t >= 0.52 * k && t < window_end)) return false;
  const double blink_start = 0.97 * k;
  if (t < blink_start) return true;
  const std::int64_t n = saturating_floor<std::int64_t>((t - blink_start) / blink_period);
  // Even phases are lit, odd ones dark. At 4 s phase 4 starts at 3.09 and the window ends at 3.12,
  // so it is skipped.
  if (n % 2 != 0) return false;
  if (n == 0) return true;
  // A lit phase shorter than half a period just before the window ends is skipped.
  return window_end - (blink_start + static_cast<double>(n) * blink_period) >= blink_period / 2;
}

}  // namespace corvelin
