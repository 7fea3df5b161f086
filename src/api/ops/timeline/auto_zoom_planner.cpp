/*
 * Turns the pointer events of screen takes into zooms on the timeline. plan_project reads each
 * take's log and hands its events to plan, which works segment by segment: plan_segment gathers
 * clicks into spots and gives each a span, and resolve_overlaps trims the spans against each
 * other. Up to there times are seconds on the log's time line; plan_project then adds the log's
 * offset to get media time and maps that through the runs of clips that play the take. The pieces
 * of all takes are sorted together at the end, because the overlap check relies on start order.
 */
#include "api/ops/timeline/auto_zoom_planner.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>

#include "core/files/project_folder.h"
#include "core/model/project.h"
#include "core/numeric/saturating.h"
#include "media/render/pointer/pointer_log_cache.h"

namespace corvelin::auto_zoom {
namespace {

// A zoom shorter than this (0.6 s, with room for rounding) is not worth showing.
constexpr double kShortest = 0.599999999;
// After clamping into the span a zoom must still last this long.
constexpr double kShortestClamped = 0.299999999;
// A zoom opens this long before its first click: a click at 5 s starts it at 4.65 s.
constexpr double kLeadIn = 0.35;
// Counted from the zoom's start, lead-in included, and it caps long series of clicks as well as
// long follows.
constexpr double kLongest = 12;
// The pointer keeps a zoom open while it moves within this distance of the spot, each move soon after the last.
constexpr double kFollowRadius = 0.22;
// Longest pause in seconds between moves; unlike the gap between clicks, it doesn't depend on the
// sensitivity.
constexpr double kFollowGap = 2.0;
// A flick is 1/705,600,000 s, so this is exactly 14,700 and samples convert to flicks without
// loss.
constexpr std::int64_t kFlicksPerSample = Time::per_second / 48'000;

// How clicks group at one sensitivity: seconds a zoom stays after the last click or followed move,
// longest pause between clicks of a spot, and largest distance of a click from the spot's mean in
// normalised display units.
struct Constants {
  double hold;
  double gap;
  double radius;
};

Constants constants(Sensitivity s) {
  switch (s) {
    case Sensitivity::low: return {1.0, 1.5, 0.12};
    case Sensitivity::medium: return {1.6, 2.5, 0.18};
    case Sensitivity::high: return {2.4, 4.0, 0.25};
  }
  // Reached only by a value outside the enum, which is treated as medium.
  return {1.6, 2.5, 0.18};
}

double clamp_coordinate(double v) { return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.5; }
Point clamp_center(Point p) { return Point{clamp_coordinate(p.x), clamp_coordinate(p.y)}; }
double finite_or_zero(double v) { return std::isfinite(v) ? v : 0.0; }

bool by_time(const CursorEvent& a, const CursorEvent& b) { return a.time < b.time; }

// Seconds on the 1/48,000 s grid, snapped to the nearest frame start (a half frame away from zero), in seconds.
double snapped(double seconds, std::int64_t frame) {
  // Rounding to whole samples first keeps an exact half frame from being lost to floating point.
  // At 30 frames a second a frame is 23,520,000 flicks; 15.65 s is 751,200 samples, which is 469
  // frames and a rest of 11,760,000, exactly half, so it goes to frame 470.
  const auto samples = round_half_away<std::int64_t>(seconds * 48'000);
  const std::int64_t flicks = saturating_mul(samples, kFlicksPerSample);
  // Without a usable frame rate only the sample grid applies.
  if (frame <= 0) return static_cast<double>(flicks) / Time::per_second;
  std::int64_t frames = flicks / frame;
  const std::int64_t rest = flicks % frame;
  // Integer division truncates towards zero, so the rest has the sign of the time and tells which
  // way to step.
  if (2 * std::abs(rest) >= frame) frames += rest > 0 ? 1 : -1;
  return static_cast<double>(saturating_mul(frames, frame)) / Time::per_second;
}

std::int64_t grid(double seconds) { return round_half_away<std::int64_t>(seconds * 48'000); }

// Ends are exclusive: ranges that only touch don't overlap.
bool overlap(const TimeRange& a, const TimeRange& b) { return a.start < b.end() && b.start < a.end(); }

}  // namespace

std::optional<Sensitivity> sensitivity_from_raw(std::string_view text) { return from_word<Sensitivity>(text); }

// The finite test has to come first, since std::clamp compares and no comparison with NaN holds.
double clamp_level(double level) { return std::isfinite(level) ? std::clamp(level, 1.1, 4.0) : 1.5; }

// Collects the enabled, unfrozen clips that play the take on all the video tracks, then joins
// neighbours that play on without a break. Without the joining, a plain split in a clip would also
// split the zoom across it, and halves under 0.6 s would be lost.
std::vector<TakeRun> runs(const TrackList& video_tracks, const std::string& media_id) {
  std::vector<const Clip*> clips;
  for (const Track& track : video_tracks) {
    for (const Clip& clip : track.clips) {
      if (!clip.enabled || clip.freezeFrame) continue;
      const auto* media = std::get_if<MediaContent>(&clip.content.value);
      if (media && media->mediaID == media_id) clips.push_back(&clip);
    }
  }
  std::stable_sort(clips.begin(), clips.end(), [](const Clip* a, const Clip* b) { return a->start < b->start; });
  std::vector<TakeRun> out;
  for (const Clip* clip : clips) {
    const double start = clip->start.seconds();
    const double end = (clip->start + clip->duration).seconds();
    const double source = clip->sourceStart.seconds();
    double speed = clip->speed;
    // Written as a negated test so that NaN is caught along with zero and negative speeds;
    // plan_project divides by the speed.
    if (!(speed >= std::numeric_limits<double>::min())) speed = std::numeric_limits<double>::min();
    if (!out.empty()) {
      TakeRun& last = out.back();
      const bool meets = std::abs(last.end - start) < 1e-6;
      const bool same_speed = std::abs(last.speed - speed) < 1e-9;
      // The media time the last run would reach at its end must be where this clip begins, to a
      // millisecond. A run from 0 s to 2 s at speed 1 from media 0 s reaches 2 s, so a clip with
      // source start 2 s joins it.
      const bool carries_on = std::abs(last.source + last.speed * (last.end - last.start) - source) < 0.001;
      if (meets && same_speed && carries_on) {
        last.end = end;
        continue;
      }
    }
    out.push_back(TakeRun{start, end, source, speed});
  }
  return out;
}

// Needs the events in time order. The first pass groups clicks into spots, the second gives each
// spot a span. The spans may overlap, because a follow doesn't stop at the next spot's click;
// resolve_overlaps settles that.
std::vector<PlannedZoom> plan_segment(const std::vector<CursorEvent>& events, const SegmentSpan& span,
                                      const AutoZoomSettings& settings) {
  const Constants c = constants(settings.sensitivity);
  const double level = clamp_level(settings.level);

  // The sums and the count give the running mean of the clicks; first and last are click times.
  struct Spot {
    double first = 0;
    double last = 0;
    double sum_x = 0;
    double sum_y = 0;
    double count = 0;
  };
  std::vector<Spot> spots;
  bool open = false;
  for (const CursorEvent& e : events) {
    if (e.kind != PointerEventKind::down) continue;
    if (open) {
      Spot& spot = spots.back();
      const double dx = e.x - spot.sum_x / spot.count;
      const double dy = e.y - spot.sum_y / spot.count;
      // The pause is measured from the spot's latest click, the distance from its mean so far.
      // Clicks at x 0.3 and 0.5 are 0.2 apart: two spots at medium (0.18), one at high (0.25).
      // Only the newest spot can grow, so returning to an older place opens a new one.
      if (e.time - spot.last <= c.gap && std::hypot(dx, dy) <= c.radius) {
        spot.sum_x += e.x;
        spot.sum_y += e.y;
        spot.count += 1;
        spot.last = e.time;
        continue;
      }
    }
    spots.push_back(Spot{e.time, e.time, e.x, e.y, 1});
    open = true;
  }

  std::vector<PlannedZoom> zooms;
  for (const Spot& spot : spots) {
    const Point center{spot.sum_x / spot.count, spot.sum_y / spot.count};
    double end = spot.last + c.hold;
    double previous = spot.last;
    // The events are in time order: the follow starts after the spot's last click.
    const auto after = std::upper_bound(events.begin(), events.end(), CursorEvent{0, spot.last, 0, 0, {}}, by_time);
    for (auto e = after; e != events.end(); ++e) {
      if (e->kind != PointerEventKind::move) continue;
      // Distance is taken from the fixed centre, not from the previous move, so a slow drift also
      // ends the follow. The end is final: coming back later doesn't extend the zoom.
      if (e->time - previous > kFollowGap || std::hypot(e->x - center.x, e->y - center.y) > kFollowRadius) break;
      end = std::max(end, e->time + c.hold);
      previous = e->time;
    }
    const double start = std::max(spot.first - kLeadIn, 0.0);
    // For a click at 5 s, moves up to 19.5 s would hold the zoom until 21.1 s at medium; the cap
    // ends it at 4.65 + 12 = 16.65 s.
    end = std::min({end, start + kLongest, span.length});
    if (!(end - start >= kShortest)) continue;
    zooms.push_back(PlannedZoom{clamp_center(center), span.segment, start, end, level});
  }
  return zooms;
}

std::vector<PlannedZoom> resolve_overlaps(std::vector<PlannedZoom> zooms) {
  std::stable_sort(zooms.begin(), zooms.end(),
                   [](const PlannedZoom& a, const PlannedZoom& b) { return a.start < b.start; });
  std::vector<PlannedZoom> kept;
  for (const PlannedZoom& z : zooms) {
    // Kept zooms don't overlap each other, so only the last can reach this one. That still holds
    // after a removal, since the zoom before it ended no later than the removed one began.
    if (!kept.empty() && kept.back().end > z.start) {
      kept.back().end = z.start;
      if (std::max(kept.back().end - kept.back().start, 0.0) < kShortest) kept.pop_back();
    }
    if (z.end - z.start >= kShortest) kept.push_back(z);
  }
  return kept;
}

// Results come by segment number and then by start, with times local to their segment. Events
// whose segment has no span are ignored.
std::vector<PlannedZoom> plan(const std::vector<CursorEvent>& events, std::vector<SegmentSpan> spans,
                              const AutoZoomSettings& settings) {
  std::map<std::int64_t, std::vector<CursorEvent>> by_segment;
  for (const CursorEvent& e : events) by_segment[e.segment].push_back(e);
  std::stable_sort(spans.begin(), spans.end(),
                   [](const SegmentSpan& a, const SegmentSpan& b) { return a.segment < b.segment; });
  std::vector<PlannedZoom> out;
  for (const SegmentSpan& span : spans) {
    if (!(span.length > 0) || !std::isfinite(span.length)) continue;
    const auto found = by_segment.find(span.segment);
    if (found == by_segment.end()) continue;
    std::vector<CursorEvent>& segment = found->second;
    // Logs may arrive out of order, and both the click gaps and the binary search in plan_segment
    // depend on time order.
    if (!std::is_sorted(segment.begin(), segment.end(), by_time))
      std::stable_sort(segment.begin(), segment.end(), by_time);
    for (PlannedZoom z : resolve_overlaps(plan_segment(segment, span, settings))) {
      z.start = std::clamp(finite_or_zero(z.start), 0.0, span.length);
      z.end = std::clamp(finite_or_zero(z.end), 0.0, span.length);
      if (z.start > z.end) std::swap(z.start, z.end);
      if (z.end - z.start < kShortestClamped) continue;
      z.level = clamp_level(z.level);
      z.center = clamp_center(z.center);
      out.push_back(z);
    }
  }
  return out;
}

AutoZoomPlan plan_project(const Project& project, const project_folder::ProjectFolder& folder,
                          const AutoZoomSettings& settings) {
  std::vector<TimeRange> existing;
  for (const Track& track : project.lookTracks) {
    if (track.kind != TrackKind::zoom) continue;
    for (const Clip& clip : track.clips) existing.push_back(TimeRange{clip.start, clip.duration});
  }
  const FrameRate& rate = project.settings.frameRate;
  // Length of a frame in flicks, rounded to the nearest by adding half the divisor; 0 tells
  // snapped() to leave frames out.
  const std::int64_t frame =
      rate.positive() ? (rate.denominator * Time::per_second + rate.numerator / 2) / rate.numerator : 0;
  const Constants c = constants(settings.sensitivity);

  AutoZoomPlan result;
  std::vector<AutoZoom> pieces;
  std::set<std::string> seen;
  for (const MediaItem& item : project.media) {
    // An id listed twice is planned once; otherwise its clicks would count double and its second
    // set of zooms would be skipped as overlaps.
    if (item.role != MediaRole::screen || !seen.insert(item.id).second) continue;
    const std::vector<TakeRun> take_runs = runs(project.videoTracks, item.id);
    // A take that no clip plays counts neither as a log nor as a take without one.
    if (take_runs.empty()) continue;
    if (!item.pointer) {
      result.without_log.push_back(item.path);
      continue;
    }
    const PointerEvents log = PointerLogCache::shared().events(folder.url_for_path(item.pointer->cursor));
    std::vector<CursorEvent> events;
    std::int64_t clicks = 0;
    for (const PointerEvent& e : *log) {
      if (item.pointer->segment && e.segment != *item.pointer->segment) continue;
      // The segment is set to 0 whatever the log says, to match the single span passed to plan
      // below.
      events.push_back(CursorEvent{0, e.time, e.x, e.y, e.kind});
      if (e.kind == PointerEventKind::down) ++clicks;
    }
    if (events.empty()) {
      result.without_log.push_back(item.path);
      continue;
    }
    result.logs += 1;
    result.clicks += clicks;

    const double offset = item.pointer->offset.seconds();
    // If the media's duration is unknown, the span runs one hold past the last event. An offset
    // beyond the duration gives a length that isn't positive, and plan then returns nothing.
    const double length = item.duration ? item.duration->seconds() - offset : c.hold + events.back().time;
    for (const PlannedZoom& zoom : plan(events, {SegmentSpan{0, length}}, settings)) {
      for (const TakeRun& run : take_runs) {
        // The zoom and the run are intersected in media seconds, then mapped to the timeline. With
        // an offset of 1 s, a zoom from 4.65 s to 6.6 s covers media 5.65 s to 7.6 s; a run at
        // timeline 10 s from media 0 s puts it at 15.65 s to 17.6 s, and at speed 2 at 12.825 s to
        // 13.8 s.
        const double a = std::max(offset + zoom.start, run.source);
        const double b = std::min(offset + zoom.end, run.source + (run.end - run.start) * run.speed);
        if (!(b - a > 0)) continue;
        const double t0 = run.start + (a - run.source) / run.speed;
        const double t1 = run.start + (b - run.source) / run.speed;
        // Snapping can step outside the run, so the run's own edges win, even where they lie off
        // the frame grid.
        const double u0 = std::max(snapped(t0, frame), run.start);
        const double u1 = std::min(snapped(t1, frame), run.end);
        if (!(u1 - u0 >= kShortest)) continue;
        const std::int64_t from = grid(u0);
        const std::int64_t to = grid(u1);
        pieces.push_back(AutoZoom{item.id,
                                  TimeRange{Time{saturating_mul(from, kFlicksPerSample)},
                                            Time{saturating_mul(saturating_sub(to, from), kFlicksPerSample)}},
                                  zoom.center, zoom.level});
      }
    }
  }

  std::stable_sort(pieces.begin(), pieces.end(),
                   [](const AutoZoom& a, const AutoZoom& b) { return a.range.start < b.range.start; });
  for (AutoZoom& piece : pieces) {
    const bool on_existing =
        std::any_of(existing.begin(), existing.end(), [&](const TimeRange& r) { return overlap(r, piece.range); });
    // The accepted pieces are in start order and never overlap, so only the last one can reach this one.
    const bool on_accepted = !result.zooms.empty() && overlap(result.zooms.back().range, piece.range);
    // The earlier piece wins here, unlike in resolve_overlaps. The count is of pieces, so one zoom
    // split by a cut can add two.
    if (on_existing || on_accepted) {
      result.skipped += 1;
      continue;
    }
    result.zooms.push_back(std::move(piece));
  }
  return result;
}

}  // namespace corvelin::auto_zoom
