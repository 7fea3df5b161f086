/*
 * Finds zoom clips in a project and works out how strongly a zoom applies at a given time. The
 * clip under the time supplies the level, centre, rectangle and target, while the amount is
 * measured over its whole run of chained clips. The lookup walks back from the last clip, so it
 * relies on clips being sorted by start time.
 */
#include "core/framing/zoom_track.h"

#include <algorithm>
#include <cmath>

namespace corvelin {

namespace {

// Whether clip `i` chains onto clip `i - 1`.
bool chains(const Track& track, std::size_t i) {
  // Needs i >= 1, which track_zoom_run checks first. The clip before may hold other content, so a
  // run can begin with a clip that is no zoom region.
  const ZoomRegion* zoom = track.clips[i].content.as_zoom();
  return zoom && zoom->continues && track.clips[i].start == end_of(track.clips[i - 1]);
}

double ramp_seconds(Time ramp) {
  // std::clamp would pass a NaN through, so it is caught first.
  const double s = ramp.seconds();
  return std::isnan(s) ? 0.0 : std::clamp(s, 0.0, 3.0);
}

}  // namespace

const Track* zoom_track(const Project& project) {
  for (const Track& t : project.lookTracks)
    if (t.kind == TrackKind::zoom) return &t;
  return nullptr;
}

std::optional<ItemLocation> location_of_zoom(const Project& project, std::string_view id) {
  for (std::size_t t = 0; t < project.lookTracks.size(); ++t) {
    const Track& track = project.lookTracks[t];
    // Skipped tracks still advance t, so the index returned counts look tracks of every kind.
    if (track.kind != TrackKind::zoom) continue;
    for (std::size_t i = 0; i < track.clips.size(); ++i)
      if (track.clips[i].id == id) return ItemLocation{TrackLocation{TrackKind::zoom, t}, i};
  }
  return std::nullopt;
}

ZoomRun track_zoom_run(const Track& track, std::size_t index) {
  ZoomRun run{index, index};
  if (index >= track.clips.size()) return run;
  while (run.first > 0 && chains(track, run.first)) --run.first;
  while (run.last + 1 < track.clips.size() && chains(track, run.last + 1)) ++run.last;
  return run;
}

std::optional<ZoomState> track_zoom(const Track& track, Time t) {
  std::size_t g = track.clips.size();
  while (g > 0 && track.clips[g - 1].start > t) --g;
  if (g == 0) return std::nullopt;
  --g;
  const Clip& under = track.clips[g];
  const ZoomRegion* region = under.content.as_zoom();
  // The end is exclusive. An earlier clip that reaches past this one's end is not considered.
  if (t >= end_of(under) || !region) return std::nullopt;

  const ZoomRun run = track_zoom_run(track, g);
  const Clip& first = track.clips[run.first];
  const Clip& last = track.clips[run.last];
  const ZoomRegion* first_region = first.content.as_zoom();
  const ZoomRegion* last_region = last.content.as_zoom();
  if (!first_region || !last_region) return std::nullopt;

  const double m = (t - first.start).seconds();
  const double o = (end_of(last) - first.start).seconds();
  double amount = 0;
  if (m > 0 && o > 0 && m < o) {
    double ramp_in = ramp_seconds(first_region->rampIn);
    double ramp_out = ramp_seconds(last_region->rampOut);
    const double both = ramp_in + ramp_out;
    // Shrinks both ramps in proportion: 0.8 s and 0.8 s in a run of 1 s become 0.5 s each.
    if (o < both && both > 0) {
      ramp_in *= o / both;
      ramp_out *= o / both;
    }
    std::optional<double> p;
    if (ramp_in > 0 && m < ramp_in) {
      p = m / ramp_in;
    } else if (ramp_out > 0 && m > o - ramp_out) {
      p = (o - m) / ramp_out;
    }
    if (p) {
      const double s = std::isfinite(*p) ? std::clamp(*p, 0.0, 1.0) : 0.0;
      // Flat at both ends, so the ramp starts and stops gently: s = 0.25 gives 0.15625 and s = 0.5
      // gives 0.5.
      amount = s * s * (3 - 2 * s);
    } else {
      amount = 1;
    }
  }
  return ZoomState{region->level, region->center, region->rect, amount, region->target};
}

}  // namespace corvelin
