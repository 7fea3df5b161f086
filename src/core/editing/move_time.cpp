// Moving a stretch of the timeline, everything on every track between two times, to another time: as
// if the stretch were cut out and pasted back there. No track is named: each takes part by its own
// ripple mode, the Layout and Zoom tracks included, and the markers move with the stretch.

#include <algorithm>

#include <fmt/format.h>

#include "core/editing/edit_operations.h"
#include "core/editing/overlap_closing.h"
#include "core/editing/track_editing.h"
#include "core/model/track_queries.h"

namespace corvelin::editing {

namespace {

// The stretch [s, e) of length d moved so that it starts at `land`.
struct Stretch {
  Time s;
  Time e;
  Time d;
  Time land;
};

EditResult move_on_track(Track& track, const Stretch& stretch, EditContext& context) {
  const bool cut = track.rippleMode == RippleMode::cut;
  IdSet before;
  for (const Clip& c : track.clips) before.insert(c.id);

  if (cut) {
    track_split(track, stretch.s, context);
    track_split(track, stretch.e, context);
  }

  std::vector<Clip> moving;
  IdSet moving_ids;
  for (const Clip& c : track.clips) {
    if (c.start >= stretch.s && end_of(c) <= stretch.e) {
      moving.push_back(c);
      moving_ids.insert(c.id);
    }
  }
  std::vector<Transition> moving_transitions;
  for (const Transition& t : track.transitions) {
    const bool from_ok = !t.fromClipID || moving_ids.contains(*t.fromClipID);
    const bool to_ok = !t.toClipID || moving_ids.contains(*t.toClipID);
    if ((t.fromClipID || t.toClipID) && from_ok && to_ok) moving_transitions.push_back(t);
  }
  std::erase_if(track.clips, [&](const Clip& c) { return moving_ids.contains(c.id); });
  track_remove_transitions_referencing(track, moving_ids);

  if (cut) {
    track_shift_clips(track, stretch.e, Time{0} - stretch.d, IdSet{});
    track_open_time(track, stretch.land, stretch.d, true, context);
  } else {
    // Only what lies wholly between the stretch and where it goes makes room.
    const bool earlier = stretch.land < stretch.s;
    for (Clip& c : track.clips) {
      if (earlier && c.start >= stretch.land && end_of(c) <= stretch.s) {
        c.start += stretch.d;
      } else if (!earlier && c.start >= stretch.e && end_of(c) <= stretch.land + stretch.d) {
        c.start -= stretch.d;
      }
    }
    track_sort_clips(track);
  }

  const Time shift = stretch.land - stretch.s;
  for (Clip& c : moving) {
    c.start += shift;
    if (!cut && !track_is_free(track, TimeRange{c.start, c.duration}, IdSet{})) {
      return unexpected(
          EditError::overlap(fmt::format("{} on \"{}\" would land on another clip at {}; move that one first",
                                         c.name ? *c.name : c.id, track.name, display_text(c.start))));
    }
    track_add(track, std::move(c));
  }
  for (Transition& t : moving_transitions) track.transitions.push_back(std::move(t));

  // A zoom piece cut by this move carries on the zoom before it instead of ramping in afresh.
  if (track.kind == TrackKind::zoom) {
    for (Clip& c : track.clips) {
      if (before.contains(c.id)) continue;
      if (auto* zoom = std::get_if<ZoomRegion>(&c.content.value)) zoom->continues = true;
    }
  }
  close_sub_millisecond_overlaps(track);
  track_repair_transitions(track, context);
  return {};
}

}  // namespace

EditResult move_time(Project& project, const MoveTimeArgs& args, EditContext& context) {
  const Time s = args.range.start;
  const Time d = args.range.duration;
  const Time e = args.range.end();
  const Time t = args.to;
  if (d <= Time{0}) return unexpected(EditError::invalid("the range is empty"));
  if (s < Time{0} || t < Time{0}) return unexpected(EditError::invalid("times can't be before 0"));
  if (s < t && t < e)
    return unexpected(EditError::invalid(
        fmt::format("{} is inside the stretch being moved ({} to {}); move it to a time before or after it",
                    display_text(t), display_text(s), display_text(e))));
  if (t == s || t == e) {
    context.warn(
        fmt::format("Moving {} to {} to {} leaves it where it is.", display_text(s), display_text(e), display_text(t)));
    return {};
  }
  // Once the stretch is out, a time behind it lies d earlier.
  const Stretch stretch{s, e, d, t > s ? t - d : t};
  const Time first_reached = std::min(s, stretch.land);

  for (TrackList* list : {&project.videoTracks, &project.audioTracks, &project.lookTracks}) {
    for (Track& track : *list) {
      if (track.rippleMode == RippleMode::off) continue;
      if (track.locked) {
        if (std::any_of(track.clips.begin(), track.clips.end(),
                        [&](const Clip& c) { return end_of(c) > first_reached; }))
          context.warn(fmt::format("Locked track \"{}\" didn't move with the edit.", track.name));
        continue;
      }
      // Worked in place: a refusal further on discards the whole project copy anyway.
      TRY(move_on_track(track, stretch, context));
    }
  }

  for (Marker& m : project.markers) {
    if (s <= m.time && m.time < e) {
      m.time += stretch.land - s;
    } else {
      Time moved = m.time >= e ? m.time - d : m.time;
      if (moved >= stretch.land) moved += d;
      m.time = moved;
    }
  }
  std::stable_sort(project.markers.begin(), project.markers.end(),
                   [](const Marker& a, const Marker& b) { return a.time < b.time; });
  return {};
}

}  // namespace corvelin::editing
