/*
 * Maps the timeline's seconds to x and its lanes to y, and back again for the pointer. A viewport
 * keeps its zoom and left edge as stored; pps() and start() clamp them on each read, and the other
 * conversions build on those two, so a changed width or duration needs no repair step. The layouts
 * stack rows that refer to lanes by index, so hit() must get rows laid out from the same lanes.
 * Only zoom_to() changes a viewport.
 */
#include "app/timeline/geometry.h"

#include <algorithm>
#include <cmath>
#include <compare>

namespace corvelin::app::timeline {

namespace {

constexpr double max_zoom = 240;
constexpr double header_height = 24;

// A surface many screens wide could ask for millions of ticks; no ruler draws more than this.
constexpr std::size_t max_ticks = 100'000;

double finite_or(double value, double otherwise) { return std::isfinite(value) ? value : otherwise; }

}  // namespace

double Viewport::span() const { return std::max(finite_or(duration, 0) * 1.02, 1.0); }

// With no usable width this gives 1, never 0, because callers divide by the zoom. At 1020 pixels
// and 100 seconds of content the span is 102, so the fit is 10.
double Viewport::fit() const { return width > 0 && std::isfinite(width) ? std::min(width / span(), max_zoom) : 1; }

double Viewport::pps() const {
  const double f = fit();
  if (zoom && std::isfinite(*zoom)) return std::max(*zoom, f);
  return f;
}

double Viewport::start() const {
  const double visible = finite_or(width, 0) / pps();
  // The outer max has to come last: when the 240 cap leaves the whole span narrower than the view,
  // span() - visible is negative and the edge must be 0.
  return std::max(std::min(finite_or(from, 0), span() - visible), 0.0);
}

double Viewport::end() const { return start() + finite_or(width, 0) / pps(); }

double bring_into_view(const Viewport& view, double t) {
  const double visible = finite_or(view.width, 0) / view.pps();
  const double furthest = view.span() - visible;
  const double current = view.start();
  const double margin = 0.1 * visible;
  double from = finite_or(view.from, 0);
  if (t < current + margin) {
    from = std::max(t - margin, 0.0);
  } else if (t > current + visible - margin) {
    // With 10 seconds visible from 20, the margin is 1; t = 29.5 lies past 29, so the edge becomes
    // 20.5 and t sits one second from the right.
    from = t - visible + margin;
  }
  return std::max(std::min(from, furthest), 0.0);
}

double Viewport::x_of(double seconds) const { return pps() * (seconds - start()); }

double Viewport::t_of(double x) const { return std::max(x / pps() + start(), 0.0); }

std::vector<Tick> Viewport::ticks() const {
  const double first = start();
  const double last = end();
  if (!std::isfinite(first) || !std::isfinite(last) || !std::isfinite(width) || !(last > first)) return {};
  double step = 1;
  if (width > 0) {
    step = 3600;
    const double per_pixel = (last - first) / width;
    for (const double candidate : {0.5, 1.0, 2.0, 5.0, 10.0, 15.0, 30.0, 60.0, 120.0, 300.0, 600.0, 900.0, 1800.0}) {
      // The first step at least 80 pixels wide wins: at 100 pixels per second 0.5 gives 50, so 1
      // is taken. When none is wide enough, the hour stays.
      if (candidate / per_pixel >= 80) {
        step = candidate;
        break;
      }
    }
  }
  std::vector<Tick> ticks;
  // Starts on a multiple of the step at or before the left edge, so ticks keep their times while
  // scrolling; the first may lie just outside the view.
  for (double t = step * std::floor(first / step); t <= last && ticks.size() < max_ticks; t += step) {
    ticks.push_back({t, step >= 1 || std::abs(t - std::round(t)) <= 1e-6});
  }
  return ticks;
}

double Viewport::zoom_to(double z, double anchor) {
  const double first = start();
  const double last = end();
  double frac = 0.5;
  // Read from the old view, so this must precede any change to zoom or from.
  if (first <= anchor && anchor <= last && last > first) frac = (anchor - first) / (last - first);
  const double low = width > 0 ? fit() : 1;
  const double clamped = std::isnan(z) ? low : std::clamp(z, low, max_zoom);
  // At the fit the zoom is cleared rather than stored, so the view keeps fitting when the width or
  // duration changes later.
  if (clamped <= low * 1.000001) {
    zoom.reset();
    from = 0;
    return 0;
  }
  zoom = clamped;
  const double w = finite_or(width, 0);
  // An anchor at 25 s a quarter across 1000 pixels, zoomed to 20, gives 25 - 12.5 = 12.5, which
  // puts it at pixel 250 again. The next line may shift it to stay within the span.
  from = std::max(finite_or(anchor - w * frac / clamped, 0), 0.0);
  from = std::max(std::min(from, span() - w / std::max(clamped, fit())), 0.0);
  return from;
}

Rows Rows::lay_out(const Lanes& lanes, const std::set<Group>& collapsed) {
  Rows out;
  double y = 0;
  for (const Group group : {Group::Overlays, Group::Look, Group::Sources, Group::Sound}) {
    const bool any =
        std::any_of(lanes.lanes.begin(), lanes.lanes.end(), [&](const Lane& l) { return l.group == group; });
    if (!any) continue;
    out.rows.push_back({group, 0, y, header_height});
    y += header_height;
    if (collapsed.contains(group)) continue;
    for (std::size_t i = 0; i < lanes.lanes.size(); ++i) {
      const Lane& lane = lanes.lanes[i];
      if (lane.group != group) continue;
      // The index is the lane's place in the whole list, not within its group.
      out.rows.push_back({std::nullopt, i, y, lane.height});
      y += lane.height + row_gap;
    }
  }
  out.height = y;
  return out;
}

Rows Rows::lay_out_sound(const Lanes& lanes, double available) {
  const auto kept = [](const Lane& lane) {
    switch (lane.group) {
      case Group::Overlays: return !lane.blocks.empty();
      case Group::Look: return false;
      case Group::Sources:
      case Group::Sound: return true;
    }
    return false;
  };
  const auto grows = [](const Lane& lane) {
    return lane.kind == TrackKind::audio && !lane.blocks.empty() &&
           (lane.role == LaneRole::voice || lane.role == LaneRole::music);
  };
  const auto base = [](const Lane& lane) {
    if (lane.kind != TrackKind::audio) return 18.0;
    if (lane.blocks.empty()) return 22.0;
    return lane.role == LaneRole::voice || lane.role == LaneRole::music ? 90.0 : 30.0;
  };
  double used = 0;
  std::size_t growing = 0;
  for (const Lane& lane : lanes.lanes) {
    if (!kept(lane)) continue;
    used += base(lane) + row_gap;
    if (grows(lane)) ++growing;
  }
  const double spare = finite_or(available, 0) - used;
  // Two growing lanes of 90 plus gaps use 188; with 300 available each gains 56. Too little room
  // gives 0, and the rows then run past the available height.
  const double extra = growing > 0 ? std::min(std::max(spare, 0.0) / static_cast<double>(growing), 60.0) : 0;
  Rows out;
  double y = 0;
  for (std::size_t i = 0; i < lanes.lanes.size(); ++i) {
    const Lane& lane = lanes.lanes[i];
    if (!kept(lane)) continue;
    const double height = base(lane) + (grows(lane) ? extra : 0);
    out.rows.push_back({std::nullopt, i, y, height});
    y += height + row_gap;
  }
  out.height = y;
  return out;
}

// The pointer goes into rows and lasts only as long as that vector is unchanged. Lanes of a
// collapsed group have no row.
const Row* Rows::row_of_lane(std::size_t lane) const {
  for (const Row& row : rows) {
    if (row.is_lane() && row.lane == lane) return &row;
  }
  return nullptr;
}

SnapTargets SnapTargets::make(const Lanes& lanes, const std::set<std::string>& excluded, double extra) {
  SnapTargets out;
  for (const Lane& lane : lanes.lanes) {
    for (const Block& block : lane.blocks) {
      if (excluded.contains(block.clip)) continue;
      out.times.push_back(block.start_seconds());
      out.times.push_back(block.end_seconds());
    }
  }
  out.times.push_back(extra);
  // A plain < is no valid ordering for std::sort once a NaN is present; the total order is.
  std::sort(out.times.begin(), out.times.end(),
            [](double a, double b) { return std::strong_order(a, b) == std::strong_ordering::less; });
  // Equal in the same total order, so NaNs of one kind fold together too.
  out.times.erase(
      std::unique(out.times.begin(), out.times.end(),
                  [](double a, double b) { return std::strong_order(a, b) == std::strong_ordering::equal; }),
      out.times.end());
  return out;
}

Hit hit(const Lanes& lanes, const Rows& rows, const Viewport& viewport, double x, double y) {
  // Written so that NaN coordinates land on Nothing as well.
  if (!(y >= 0) || !(x >= 0) || !(x <= viewport.width)) return OnNothing{};
  const double t = viewport.t_of(x);
  if (y < ruler_height) return OnRuler{t};
  if (y < viewport.rows_top) return OnWords{t};
  const double ry = y - viewport.rows_top + viewport.scroll;
  const Row* found = nullptr;
  for (const Row& row : rows.rows) {
    // Lane rows answer over their gap, headers have none, so adjacent rows leave no dead strip.
    const double reach = row.height + (row.is_lane() ? row_gap : 0);
    if (row.y <= ry && ry < row.y + reach) {
      found = &row;
      break;
    }
  }
  if (found == nullptr || !found->is_lane() || found->lane >= lanes.lanes.size()) return OnNothing{};
  const std::vector<Block>& blocks = lanes.lanes[found->lane].blocks;
  // The last block whose start is at or before t; blocks out of order still end the search.
  std::size_t low = 0;
  std::size_t high = blocks.size();
  while (low < high) {
    const std::size_t mid = low + (high - low) / 2;
    if (blocks[mid].start_seconds() <= t) {
      low = mid + 1;
    } else {
      high = mid;
    }
  }
  if (low > 0) {
    const Block& block = blocks[low - 1];
    if (t < block.end_seconds()) {
      const double xs = viewport.x_of(block.start_seconds());
      const double xe = viewport.x_of(block.end_seconds());
      // Each edge zone takes at most a third of the block, so a body always remains: 12 pixels
      // give 4 per edge, 60 give 7.
      const double m = std::min((xe - xs) / 3, 7.0);
      Edge edge = Edge::Body;
      if (x < xs + m) {
        edge = Edge::Start;
      } else if (x > xe - m) {
        edge = Edge::End;
      }
      return OnBlock{found->lane, low - 1, edge, t};
    }
  }
  return OnLane{found->lane, t};
}

}  // namespace corvelin::app::timeline
