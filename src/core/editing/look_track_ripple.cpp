// The Layout and Zoom tracks do not make ripple edits; they follow the take's. When a ripple that cuts
// the take opens or removes time, each look track gets the same change by its own ripple mode.

#include <algorithm>

#include <fmt/format.h>

#include "core/editing/edit_operations.h"
#include "core/editing/track_editing.h"

namespace corvelin::editing {

namespace {

enum class LookChange { opening, removing };

// One unlocked look track's change by its own mode.
void ripple_look_track(LookChange change, Track& track, Time at, Time duration, EditContext& context) {
  IdSet before;
  if (track.kind == TrackKind::zoom)
    for (const Clip& c : track.clips) before.insert(c.id);
  const bool cut = track.rippleMode == RippleMode::cut;
  if (change == LookChange::opening) {
    track_open_time(track, at, duration, cut, context);
  } else if (cut) {
    track_cut_out(track, TimeRange{at, duration}, context);
  } else {
    track_follow_removal(track, TimeRange{at, duration}, context);
  }
  // A zoom piece made by the cut carries on the zoom before it instead of ramping in afresh.
  if (track.kind == TrackKind::zoom) {
    for (Clip& c : track.clips) {
      if (before.contains(c.id)) continue;
      if (auto* zoom = std::get_if<ZoomRegion>(&c.content.value)) zoom->continues = true;
    }
  }
  track_repair_transitions(track, context);
}

void ripple_look_tracks(LookChange change, Time at, Time duration, const IdSet& exclude, Project& project,
                        EditContext& context) {
  for (Track& track : project.lookTracks) {
    if (track.rippleMode == RippleMode::off || exclude.contains(track.id)) continue;
    if (track.locked) {
      const bool reached =
          std::any_of(track.clips.begin(), track.clips.end(), [&](const Clip& c) { return at < end_of(c); });
      if (reached) context.warn(fmt::format("Locked track \"{}\" didn't move with the edit.", track.name));
      continue;
    }
    ripple_look_track(change, track, at, duration, context);
  }
}

}  // namespace

void ripple_look_tracks_opening(Time duration, Time at, const IdSet& exclude, Project& project, EditContext& context) {
  ripple_look_tracks(LookChange::opening, at, duration, exclude, project, context);
}

void ripple_look_track_removing(Track& track, const TimeRange& range, EditContext& context) {
  ripple_look_track(LookChange::removing, track, range.start, range.duration, context);
}

void ripple_look_tracks_removing(Time start, Time duration, const IdSet& exclude, Project& project,
                                 EditContext& context) {
  ripple_look_tracks(LookChange::removing, start, duration, exclude, project, context);
}

}  // namespace corvelin::editing
