/*
 * Does the arithmetic of a capture without touching the page. A still needs only capture_window.
 * For a movie, quote_scroll_target gives the end position, choose_start takes that end to find the
 * start, scroll_timing turns the distance and the pace into frame counts, and scroll_positions
 * spreads start to end over those frames. scroll_timing and mark_progress both lay out the markers
 * with mark_slots, so they need the same weights for the last marker to be complete by mark_end.
 */
#include "core/page_capture/scroll_plan.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <fmt/format.h>

#include "core/numeric/saturating.h"
#include "core/page_capture/quote_search.h"
#include "core/text/unicode_text.h"

namespace corvelin::page_capture {

namespace {

constexpr double kMostFullPage = 4000;
constexpr double kMostViewportsScrolled = 6;
constexpr std::size_t kHeadingsListed = 12;

// Each marker's slot of time: its start and its length.
std::vector<std::pair<double, double>> mark_slots(std::span<const double> weights) {
  // Weights share 0.9 seconds in proportion, but no slot is shorter than 0.08. Weights 300 and 100
  // give slots of 0.675 and 0.225 seconds starting at 0 and 0.675; many tiny weights can push the
  // sum past 0.9.
  double total = 0;
  for (double w : weights)
    if (w > 0) total += w;
  // With no positive weight the division below would be by zero; a total of 1 gives each marker
  // the shortest slot.
  if (!(total > 0)) total = 1;
  std::vector<std::pair<double, double>> slots;
  slots.reserve(weights.size());
  double start = 0;
  for (double w : weights) {
    const double share = std::max(std::max(std::isnan(w) ? 0.0 : w, 0.0) * 0.9 / total, 0.08);
    slots.emplace_back(start, share);
    start += share;
  }
  return slots;
}

// The ease curve from (0, 0) to (1, 1) with control points (0.33, 0) and (0.67, 1), at x = p.
double eased(double p) {
  const auto x_of = [](double u) { return 3 * u * (1 - u) * (1 - u) * 0.33 + 3 * u * u * (1 - u) * 0.67 + u * u * u; };
  double low = 0, high = 1;
  // The curve gives x and y in terms of u, so u is found by halving the interval, which works
  // because x grows with u. By symmetry p = 0.5 gives u = 0.5 and a result of 0.5.
  for (int i = 0; i < 60; ++i) {
    const double middle = (low + high) / 2;
    if (x_of(middle) < p)
      low = middle;
    else
      high = middle;
  }
  const double u = (low + high) / 2;
  return 3 * u * u * (1 - u) + u * u * u;
}

std::string headings_listed(std::span<const Heading> headings) {
  if (headings.empty()) return " (it has no headings)";
  std::vector<std::string> quoted;
  for (std::size_t i = 0; i < std::min(headings.size(), kHeadingsListed); ++i)
    quoted.push_back(fmt::format("\u201C{}\u201D", trim_whitespace_and_newlines(headings[i].text)));
  return fmt::format("; its headings are {}", fmt::join(quoted, ", "));
}

std::int64_t rounded_frames(double seconds, double frame) { return round_half_away<std::int64_t>(seconds / frame); }

}  // namespace

CaptureWindow capture_window(const std::optional<Rect>& bounds, bool full_page, double page_height,
                             double viewport_height) {
  const double page = std::max(page_height, 1.0);
  CaptureWindow window;
  if (full_page) {
    window.height = std::min(page, kMostFullPage);
    window.cut = page > kMostFullPage;
  } else {
    window.height = std::min(viewport_height, std::max(page, viewport_height));
  }
  if (bounds) {
    // A quote at 3000, 40 high, in a window of 900 gives 3020 - 450 = 2570. The limits then keep
    // the window on the page, and a page shorter than the window gives 0.
    const double centred = bounds->y + bounds->height / 2 - window.height / 2;
    window.top = std::round(std::min(std::max(centred, 0.0), std::max(page - window.height, 0.0)));
  }
  window.height = std::round(window.height);
  return window;
}

std::pair<bool, double> quote_scroll_target(const Rect& bounds, double viewport_height, double page_height) {
  const double wanted = bounds.y + bounds.height / 2 - viewport_height / 2;
  const double last = std::max(page_height - viewport_height, 0.0);
  const double end = std::round(std::min(std::max(wanted, 0.0), last));
  // False means the page's top or bottom stopped the scroll short of centring the quote; the 2
  // pixels leave room for rounding.
  return {std::fabs(end - wanted) <= 2, end};
}

Result<ScrollStart, std::string> choose_start(const ScrollFrom& from, std::span<const Heading> headings,
                                              double quote_top, double end, double viewport_height) {
  const double margin = std::round(viewport_height * 0.08);
  ScrollStart start;
  double base = 0;
  if (std::holds_alternative<ScrollFrom::HeadingAbove>(from.value)) {
    const Heading* above = nullptr;
    // Keeps the last heading that qualifies, so the headings must come in page order for it to be
    // the nearest one above the quote.
    for (const Heading& heading : headings)
      if (heading.y <= quote_top + 0.5) above = &heading;
    if (above) {
      base = above->y - margin;
      start.heading = std::string(trim_whitespace_and_newlines(above->text));
    } else {
      // Not an error: the base stays 0, the scroll starts from the top and the flag lets the
      // caller say so.
      start.no_heading = true;
    }
  } else if (const auto* named = std::get_if<ScrollFrom::Named>(&from.value)) {
    // Folded like a strict quote search and matched anywhere in a heading, so "pricing" finds "Our
    // Pricing Plans"; the first such heading wins. A name that folds to nothing matches none and
    // ends in the error.
    const std::u32string wanted = folded(named->name, false);
    const auto found = std::find_if(headings.begin(), headings.end(), [&](const Heading& heading) {
      return !wanted.empty() && !places(folded(heading.text, false), wanted).empty();
    });
    if (found == headings.end())
      return unexpected(fmt::format("There's no heading \u201C{}\u201D on the page{}.",
                                    trim_whitespace_and_newlines(named->name), headings_listed(headings)));
    base = found->y - margin;
    start.heading = std::string(trim_whitespace_and_newlines(found->text));
  }
  // With the end at 10000 and a viewport of 900 the floor is 4600, so a heading at 1000 (928 after
  // the margin of 72) starts at 4600 and is marked capped.
  const double floor = std::max(end - kMostViewportsScrolled * viewport_height, 0.0);
  // Never past the end, so the movie doesn't scroll upwards even when the named heading lies below
  // the quote.
  const double y0 = std::min(std::max(base, 0.0), end);
  start.y = std::round(std::max(y0, floor));
  start.capped = y0 < floor - 0.5;
  return start;
}

Result<ScrollTiming, std::string> scroll_timing(const ScrollPace& pace, std::span<const double> weights,
                                                double distance, double frame_duration) {
  // Written as a negated test so that NaN fails as well.
  if (!(frame_duration > 0 && std::isfinite(frame_duration)))
    return unexpected(std::string("The project has no frame rate to scroll at."));
  const std::pair<const char*, const std::optional<double>*> given[] = {
      {"hold", &pace.hold}, {"length", &pace.length}, {"travel", &pace.travel}, {"speed", &pace.speed}};
  for (const auto& [name, value] : given)
    if (*value && !(**value > 0 && std::isfinite(**value)))
      return unexpected(fmt::format("scroll {} must be more than 0.", name));

  // The hold is settled first because a given length includes it: length 10 with hold 2 leaves 8
  // seconds of travel. Length wins over travel, and travel over speed.
  const double hold = std::clamp(pace.hold.value_or(2.0), 1.5, 20.0);
  double travel = 4.0;
  if (pace.length)
    travel = *pace.length - hold;
  else if (pace.travel)
    travel = *pace.travel;
  else if (pace.speed)
    travel = std::max(distance, 0.0) / *pace.speed;
  // NaN is replaced before clamping, as clamp would let it through. A length shorter than the hold
  // also ends at 0.5, making the movie longer than asked.
  travel = std::clamp(std::isnan(travel) ? 0.5 : travel, 0.5, 30.0);

  const std::vector<std::pair<double, double>> slots = mark_slots(weights);
  const double marking = slots.empty() ? 0.9 : slots.back().first + slots.back().second;

  ScrollTiming t;
  t.frame = frame_duration;
  // At least one frame, which scroll_positions relies on when it divides by this count.
  t.travel_frames = std::max<std::int64_t>(rounded_frames(travel, frame_duration), 1);
  t.hold_frames = std::max<std::int64_t>(rounded_frames(hold, frame_duration), 1);
  t.frames = saturating_add(t.travel_frames, t.hold_frames);
  t.mark_start = saturating_add(t.travel_frames, rounded_frames(0.3, frame_duration));
  // At 30 frames a second 0.9 seconds is 27 frames; the tiny subtraction stops a rounding error
  // from raising that to 28.
  t.mark_end = saturating_add(t.mark_start, saturating_cast<std::int64_t>(std::ceil(marking / frame_duration - 1e-9)));
  // Recomputed from whole frames, so these can differ slightly from the seconds asked for.
  t.travel = static_cast<double>(t.travel_frames) * frame_duration;
  t.hold = static_cast<double>(t.hold_frames) * frame_duration;
  return t;
}

std::vector<double> scroll_positions(const ScrollTiming& timing, double start, double end) {
  std::vector<double> positions;
  positions.reserve(static_cast<std::size_t>(std::max<std::int64_t>(timing.frames, 0)));
  for (std::int64_t i = 0; i < timing.frames; ++i) {
    if (i < timing.travel_frames) {
      // Stays below 1, so the end is reached on the first hold frame. Four travel frames from 0 to
      // 1000 give 0, 146, 500, 854, and then 1000.
      const double g = static_cast<double>(i) / static_cast<double>(timing.travel_frames);
      positions.push_back(std::round(start + (1 - std::cos(std::numbers::pi * g)) / 2 * (end - start)));
    } else {
      positions.push_back(std::round(end));
    }
  }
  return positions;
}

std::vector<double> mark_progress(std::span<const double> weights, double time) {
  std::vector<double> progress;
  progress.reserve(weights.size());
  for (const auto& [start, share] : mark_slots(weights)) {
    // Before a slot starts this is negative and gives 0. With weights 300 and 100, at 0.7875
    // seconds the first marker is complete and the second is half drawn.
    const double p = (time - start) / share;
    if (p >= 0.999999999)
      progress.push_back(1);
    else if (p <= 0.000000001 || !std::isfinite(p))
      progress.push_back(0);
    else
      progress.push_back(eased(p));
  }
  return progress;
}

}  // namespace corvelin::page_capture
