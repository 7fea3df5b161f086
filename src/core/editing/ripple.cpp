// Ripple edits across the project's tracks: what opening or removing a stretch of time does to every
// video and audio track, to the look tracks and to the markers. The callers name the tracks the edit
// is made on; the tracks' ripple modes decide what the others do.

#include <algorithm>

#include <fmt/format.h>

#include "core/editing/edit_operations.h"
#include "core/editing/track_editing.h"
#include "core/model/track_queries.h"

namespace corvelin::editing {

namespace {

enum class Action { none, cut, follow };

// Only an edit made on one of the take's own tracks (an existing video or audio track in cut mode)
// moves the tracks it does not name, the look tracks and the markers.
bool involves_take(const Project& project, const IdSet& named) {
  for (const std::vector<Track>* list : {&project.videoTracks, &project.audioTracks})
    for (const Track& t : *list)
      if (t.rippleMode == RippleMode::cut && named.contains(t.id)) return true;
  return false;
}

Action action_for(const Track& track, const IdSet& named, const IdSet& exclude, bool take) {
  if (exclude.contains(track.id)) return Action::none;
  if (named.contains(track.id)) return Action::cut;
  if (!take) return Action::none;
  switch (track.rippleMode) {
    case RippleMode::cut: return Action::cut;
    case RippleMode::follow: return Action::follow;
    case RippleMode::off: return Action::none;
  }
  return Action::none;
}

Result<void, EditError> refuse_named_look_track(const Project& project, const IdSet& named) {
  for (const Track& t : project.lookTracks) {
    if (named.contains(t.id))
      return unexpected(EditError::invalid(fmt::format(
          "\"{}\" follows the take's ripple edits but doesn't make one: change a region with setLayoutRegion, or "
          "ripple the take's tracks",
          t.name)));
  }
  return {};
}

// A locked track stays; it says so when the ripple would have reached one of its clips.
bool skip_locked(const Track& track, Time from, EditContext& context) {
  if (!track.locked) return false;
  const bool reached =
      std::any_of(track.clips.begin(), track.clips.end(), [&](const Clip& c) { return from < end_of(c); });
  if (reached) context.warn(fmt::format("Locked track \"{}\" didn't move with the edit.", track.name));
  return true;
}

}  // namespace

Result<void, EditError> ripple_open(Project& project, Time at, Time duration, const IdSet& named, const IdSet& exclude,
                                    bool keep_markers_at, EditContext& context) {
  if (duration <= Time{0}) return {};
  TRY(refuse_named_look_track(project, named));
  context.time_opened = true;
  const bool take = involves_take(project, named);
  for (std::vector<Track>* list : {&project.videoTracks, &project.audioTracks}) {
    for (Track& track : *list) {
      const Action action = action_for(track, named, exclude, take);
      if (action == Action::none || skip_locked(track, at, context)) continue;
      track_open_time(track, at, duration, action == Action::cut, context);
      track_repair_transitions(track, context);
    }
  }
  if (take) {
    ripple_look_tracks_opening(duration, at, exclude, project, context);
    for (Marker& m : project.markers)
      if (m.time > at || (m.time == at && !keep_markers_at)) m.time += duration;
  }
  return {};
}

Result<void, EditError> ripple_remove(Project& project, Time start, Time duration, const IdSet& named,
                                      const IdSet& exclude, bool protect, EditContext& context) {
  if (duration <= Time{0}) return {};
  TRY(refuse_named_look_track(project, named));
  const TimeRange range{start, duration};
  const bool take = involves_take(project, named);
  for (std::vector<Track>* list : {&project.videoTracks, &project.audioTracks}) {
    for (Track& track : *list) {
      const Action action = action_for(track, named, exclude, take);
      if (action == Action::none) continue;
      // Closing a gap must not cut the take's other tracks: checked before the lock is looked at.
      if (protect && action == Action::cut && !named.contains(track.id) &&
          !track_clips_intersecting(track, range).empty()) {
        return unexpected(
            EditError::invalid(fmt::format("\"{}\" has clips between {} and {}, so closing this gap would cut them",
                                           track.name, display_text(start), display_text(range.end()))));
      }
      if (skip_locked(track, start, context)) continue;
      if (action == Action::cut) {
        track_cut_out(track, range, context);
      } else {
        track_follow_removal(track, range, context);
      }
      track_repair_transitions(track, context);
    }
  }
  if (take) {
    ripple_look_tracks_removing(start, duration, exclude, project, context);
    const Time removed_end = range.end();
    auto map = [&](Time x) {
      if (x <= start) return x;
      if (x < removed_end) return start;
      return x - duration;
    };
    for (Marker& m : project.markers) {
      const Time from = map(m.time);
      const Time to = map(m.time + m.duration);
      m.time = from;
      m.duration = to - from;
    }
    std::stable_sort(project.markers.begin(), project.markers.end(),
                     [](const Marker& a, const Marker& b) { return a.time < b.time; });
  }
  return {};
}

}  // namespace corvelin::editing
