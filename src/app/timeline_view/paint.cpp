/*
 * Draws the timeline panel in layers, where a later one covers an earlier one: background, lane
 * rows with their veil and ghost, ruler with review marks and markers, the transcript's lane row,
 * then the snap and blade guides and the playhead. Times become panel pixels as pps * (t - start),
 * and the panel's origin is added when drawing. paint works on a copy of the viewport sized to its
 * bounds and hands that to the rows and the ruler, so they agree on the scale; a direct caller of
 * paint_ruler has to set the viewport's width itself.
 */
#include "app/timeline_view/paint.h"

#include <algorithm>
#include <cmath>
#include <compare>
#include <limits>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app/drawing/clock_text.h"
#include "app/timeline_view/lane_colours.h"
#include "app/timeline_view/lane_paint.h"
#include "app/timeline_view/primitives.h"
#include "app/transcript_view/lane_row.h"

namespace corvelin::app::timeline_view {
namespace {

using drawing::hex;

// A mark narrower than `least` grows to it about its middle.
std::pair<double, double> widened(double x0, double x1, double least) {
  if (x1 - x0 >= least) return {x0, x1};
  // For example 10 to 12 with a least width of 6 has its middle at 11 and becomes 8 to 14.
  const double middle = (x0 + x1) / 2;
  return {middle - least / 2, middle + least / 2};
}

void paint_markers(drawing::Drawing& d, drawing::Pt o, const timeline::Viewport& v, const timeline::Lanes& lanes) {
  const double pps = v.pps();
  const double start = v.start();
  const double end = v.end();
  std::vector<const timeline::MarkerMark*> marks;
  marks.reserve(lanes.markers.size());
  for (const timeline::MarkerMark& mark : lanes.markers) marks.push_back(&mark);
  // A total order keeps the sort valid even when a time is NaN, which plain < on doubles would
  // not. Markers at the same time keep their given order, and sorting pointers leaves the lanes
  // untouched.
  std::stable_sort(marks.begin(), marks.end(), [](const auto* a, const auto* b) {
    return std::strong_order(a->at, b->at) == std::strong_ordering::less;
  });
  d.push_clip({o.x, o.y + 26, v.width, 28});
  for (std::size_t i = 0; i < marks.size(); ++i) {
    const timeline::MarkerMark& mark = *marks[i];
    if (mark.at > end) break;
    if (!std::isfinite(mark.at)) continue;
    const double x = pps * (mark.at - start);
    const double next = i + 1 < marks.size() && std::isfinite(marks[i + 1]->at) ? pps * (marks[i + 1]->at - start)
                                                                                : std::numeric_limits<double>::max();
    // A marker left of the panel is skipped only when the next one is left of it too; otherwise
    // its name may still reach into view.
    if (next < 0) continue;
    const MarkerLook look = marker_look(mark.kind);
    std::string text;
    if (mark.name && !mark.name->empty()) {
      text = fmt::format("{}{}", look.prefix, *mark.name);
    } else {
      text = std::string(look.prefix);
      while (!text.empty() && text.back() == ' ') text.pop_back();
    }
    d.quad(drawing::box({o.x + x, o.y + 30, 2, 20}, look.stick));
    if (text.empty()) continue;
    // The name is cut off 2 px before the next marker: with x = 100 and next = 180 the clip runs
    // from 102 to 178. Markers closer than 4 px would give a negative width, hence the 0.
    d.push_clip({o.x + x + 2, o.y + 26, std::max(next - x - 4, 0.0), 28});
    d.text(drawing::label(d, std::move(text), look.text, false, 11), {o.x + x + 8, o.y + 33}, 14);
    d.pop_clip();
  }
  d.pop_clip();
}

}  // namespace

void paint_ruler(drawing::Drawing& d, drawing::Pt o, const timeline::Viewport& v, const PaintInputs& in) {
  const double width = v.width;
  const double top = v.rows_top;
  const double pps = v.pps();
  const double start = v.start();
  const double end = v.end();
  const auto x_of = [&](double t) { return pps * (t - start); };

  if (!in.backdrop) d.quad(drawing::box({o.x, o.y, width, top}, kBackground));
  const bool reviewing = in.marks && !in.marks->edits.empty();
  if (reviewing) {
    for (const auto& [from, to] : in.marks->regions) {
      // Widening comes before the view check, so a thin region just outside the panel still shows
      // the part that its 6 px reach in.
      const auto [x0, x1] = widened(x_of(from), x_of(to), 6);
      if (x1 < 0 || x0 > width) continue;
      d.quad(drawing::box({o.x + x0, o.y, x1 - x0, 26}, hex(0xA78BFA, 0.1f)));
    }
    for (const timeline::review::Span& span : in.marks->spans) {
      // Written as a negated test so that a span with a NaN time is skipped, since comparisons
      // with NaN are false.
      if (!(span.end >= start && span.start <= end)) continue;
      const auto [x0, x1] = widened(x_of(span.start), x_of(span.end), 6);
      d.quad(drawing::box({o.x + x0, o.y, x1 - x0, 3}, hex(0xA78BFA, 0.55f)));
    }
  }
  for (const timeline::Tick& tick : v.ticks()) {
    const double x = x_of(tick.at);
    d.quad(drawing::box({o.x + x, o.y, 1, tick.major ? 6.0 : 3.0}, kTick));
    if (!tick.major) continue;
    d.text(drawing::label(d, drawing::clock_text(tick.at), kSecondaryText, true, 9.5f), {o.x + x + 3, o.y + 6}, 12);
  }
  d.quad(drawing::box({o.x, o.y + 25, width, 1}, kRulerLine));
  if (in.focus_range) {
    const auto [x0, x1] = widened(x_of(in.focus_range->first), x_of(in.focus_range->second), 8);
    if (!(x1 < 0 || x0 > width)) {
      d.quad(drawing::box({o.x + x0, o.y, x1 - x0, 26}, hex(0xA78BFA, 0.18f)));
      d.quad(drawing::box({o.x + x0, o.y + 21, x1 - x0, 4}, hex(0xE5DCFF), 2));
    }
  }
  if (reviewing) {
    for (const timeline::review::Stop& stop : in.marks->stops) {
      if (!(stop.at >= start && stop.at <= end)) continue;
      const double x = x_of(stop.at);
      triangle(d, {{{x - 4, 0}, {x + 4, 0}, {x, 5}}}, kViolet, static_cast<float>(o.x), static_cast<float>(o.y));
    }
  }
  if (in.lanes) paint_markers(d, o, v, *in.lanes);
  d.quad(drawing::box({o.x, o.y + top - 1, width, 1}, kRulerLine));
}

void paint(drawing::Drawing& d, drawing::Rect bounds, const PaintInputs& in) {
  const drawing::Pt o{bounds.x, bounds.y};
  const double width = bounds.w;
  const double height = bounds.h;
  // The incoming width and height are replaced by those of the bounds, on which the pixel scale
  // and the view checks below rely.
  timeline::Viewport v = in.viewport;
  v.width = width;
  v.height = height;
  const double top = v.rows_top;
  const double pps = v.pps();
  const double start = v.start();
  const auto x_of = [&](double t) { return pps * (t - start); };

  if (!in.backdrop) d.quad(drawing::box({o.x, o.y, width, height}, kBackground));
  if (in.action_boxes) in.action_boxes->clear();

  d.push_clip({o.x, o.y + top, width, std::max(height - top, 0.0)});
  if (in.lanes) {
    for (const timeline::Row& row : in.rows) {
      if (!row.is_lane() || row.lane >= in.lanes->lanes.size()) continue;
      const double y = top + row.y - v.scroll;
      if (!(y <= height && y + row.height >= top)) continue;
      const timeline::Lane& lane = in.lanes->lanes[row.lane];
      paint_lane(d, o, lane, v, in, y, row.height);
      // The veil goes over the finished lane but under the ghost, which stays bright. An unset
      // `lit_lanes` dims nothing, while an empty one dims every lane drawn.
      if (in.lit_lanes && !in.lit_lanes->contains(lane.id)) {
        d.quad(drawing::box({o.x, o.y + y, width, row.height}, hex(0x0A0A0A, 0.62f)));
      }
      if (in.ghost && in.ghost->lane == row.lane) {
        const double x0 = x_of(in.ghost->start);
        const double x1 = x_of(in.ghost->end);
        const double qh = std::max(row.height - 8, 2.0);
        // The ghost has the shape of a block, 4 px inside the row and 1 px short of its end, so it
        // previews where the block's body would lie.
        d.quad(drawing::filled({o.x + x0, o.y + y + 4, std::max(x1 - x0 - 1, 2.0), qh},
                               drawing::solid(drawing::with_alpha(lane_colour(lane.role), 0.4f)), 5, 1,
                               hex(0xFFFFFF, 0.85f)));
        if (x1 - x0 >= 40) {
          const std::string length = fmt::format("{:.1f} s", in.ghost->end - in.ghost->start);
          d.text(drawing::label(d, length, hex(0xFFFFFF, 0.9f), true, 9.5f),
                 {o.x + x0 + 6, o.y + y + 4 + (qh - 11) / 2}, 11);
        }
      }
    }
  }
  d.pop_clip();

  paint_ruler(d, o, v, in);
  if (in.lane_row) transcript_view::paint_lane_row(d, *in.lane_row, o.x, o.y, width);

  const auto guide = [&](std::optional<double> at, float alpha) {
    if (!at) return;
    const double x = x_of(*at);
    if (!(x >= 0 && x <= width)) return;
    d.quad(drawing::box({o.x + x, o.y + 26, 1, height - 26}, hex(0xFFFFFF, alpha)));
  };
  guide(in.snap, 0.7f);
  guide(in.blade, 0.9f);
  if (in.show_playhead) {
    const double x = x_of(in.playhead);
    if (x >= 0 && x <= width) {
      d.quad(drawing::box({o.x + x, o.y, 1, height}, kPlayhead));
      // The head is centred on the middle of the 1 px line: at x = 100 it spans 95 to 106 with its
      // tip at 100.5.
      triangle(d, {{{x - 5, 0}, {x + 6, 0}, {x + 0.5, 8}}}, kPlayhead, static_cast<float>(o.x),
               static_cast<float>(o.y));
    }
  }
}

}  // namespace corvelin::app::timeline_view
