// Changing clips that are already on the timeline without cutting them: moving them in time and to
// another track, putting them into a link group or taking them out, and merging a patch into one clip.

#include <algorithm>
#include <map>
#include <utility>

#include <fmt/format.h>

#include "core/editing/clip_lookup.h"
#include "core/editing/edit_operations.h"
#include "core/editing/overlap_closing.h"
#include "core/editing/record_patch.h"
#include "core/editing/track_editing.h"
#include "core/editing/zoom_carry.h"
#include "core/model/track_queries.h"

namespace corvelin::editing {

namespace {

// A clip moved by the command, with where it goes.
struct Prepared {
  // A copy whose start already includes the delta. The track keeps the old clip until all moving
  // clips are lifted off.
  Clip clip;
  TrackLocation destination;
};

// A transition taken off its track together with its clips and kept until they are down at the
// destination.
struct Carried {
  Transition transition;
  TrackLocation destination;
};

}  // namespace

Result<std::vector<std::string>, EditError> expand(const Project& project, const std::vector<std::string>& clip_ids,
                                                   bool include_linked) {
  // An empty request is answered before the index over the project is built.
  if (clip_ids.empty()) return std::vector<std::string>{};
  const ClipIndex index(project);
  return expand_with(index, project, clip_ids, include_linked);
}

// Works in stages: check and copy the clips, lift them off, put them down, then carry zooms along
// and repair the tracks. When the arguments are left out, the delta is 0, occupied places are not
// overwritten and linked partners move too.
EditResult move_clips(Project& project, const MoveClipsArgs& args, EditContext& context) {
  const Time delta = args.delta.value_or(Time{0});
  const bool overwrite = args.mode.value_or(MoveMode::place) == MoveMode::overwrite;

  // Everything is checked before the first change.
  std::vector<Prepared> prepared;
  IdSet moving;
  std::map<std::string, TrackLocation, std::less<>> destinations;
  {
    const ClipIndex index(project);
    const std::vector<std::string> ids =
        TRY(expand_with(index, project, args.clipIDs, args.includeLinked.value_or(true)));
    moving.insert(ids.begin(), ids.end());

    if (args.toTrackID) {
      const auto target = project.location_of_track(*args.toTrackID);
      if (!target) return unexpected(EditError::not_found(fmt::format("track {}", *args.toTrackID)));
      // Layout is the only kind of track refused outright; whether a clip suits another kind is
      // left to check_content below.
      if (target->kind == TrackKind::layout) {
        return unexpected(EditError::invalid(fmt::format(
            "\"{}\" holds layout regions, which follow the take's ripple edits; change them with addLayoutRegion, "
            "setLayoutRegion, removeLayoutRegion or applyLayoutPreset",
            project.at(*target)->name)));
      }
      // Only the clips named in the command go to the other track; partners keep their own tracks.
      std::vector<TrackLocation> sources;
      for (const std::string& id : args.clipIDs) {
        const TrackLocation source = index.location(id)->track;
        if (std::find(sources.begin(), sources.end(), source) == sources.end()) sources.push_back(source);
      }
      // No source track at all fails this test just as two or more do.
      if (sources.size() != 1)
        return unexpected(EditError::invalid("to move clips to another track, pick clips from one track"));
      for (const std::string& id : args.clipIDs) destinations.insert_or_assign(id, *target);
    }

    prepared.reserve(ids.size());
    for (const std::string& id : ids) {
      const ItemLocation where = *index.location(id);
      const Track& own = *project.at(where.track);
      TRY(require_unlocked(own));
      Clip moved = own.clips[where.index];
      moved.start += delta;
      // A clip at 2 s with a delta of -3 s would start at -1 s. It stops the whole move here,
      // while the tracks are still unchanged.
      if (moved.start < Time{0}) return unexpected(EditError::invalid(fmt::format("clip {} can't move before 0", id)));
      auto mapped = destinations.find(id);
      const TrackLocation destination = mapped != destinations.end() ? mapped->second : where.track;
      // The clip is checked against the track it goes to, which may not be the one it is on.
      TRY(check_content(moved, *project.at(destination), project));
      prepared.push_back(Prepared{std::move(moved), destination});
    }
  }

  auto destination_of = [&](const std::string& id, const TrackLocation& here) {
    auto mapped = destinations.find(id);
    return mapped != destinations.end() ? mapped->second : here;
  };

  // Take the clips off their tracks, keeping the transitions whose clips all land together.
  std::vector<Carried> carried;
  for (const TrackLocation& here : project.track_locations()) {
    const std::vector<Clip>& clips = project.at(here)->clips;
    // Tracks without a moving clip are passed over on a read-only view, so at_mut is called only
    // for tracks that lose a clip.
    if (std::none_of(clips.begin(), clips.end(), [&](const Clip& c) { return moving.contains(c.id); })) continue;
    Track& track = *project.at_mut(here);
    for (const Transition& t : track.transitions) {
      const bool from_moves = t.fromClipID && moving.contains(*t.fromClipID);
      const bool to_moves = t.toClipID && moving.contains(*t.toClipID);
      if (!from_moves && !to_moves) continue;
      const TrackLocation d = destination_of(from_moves ? *t.fromClipID : *t.toClipID, here);
      auto lands_with = [&](const std::optional<std::string>& id) {
        // A side without a clip cannot be torn away, so it counts as landing together. A side with
        // a clip must be moving and reach the same track. If A and B go to one track, their
        // transition is carried; if only B moves, it is removed with a warning, even when B stays
        // on its track.
        return !id || (moving.contains(*id) && destination_of(*id, here) == d);
      };
      if (lands_with(t.fromClipID) && lands_with(t.toClipID)) {
        carried.push_back(Carried{t, d});
      } else {
        context.warn(fmt::format("Removed a {} transition: its clips were moved apart.", word_of(t.type)));
      }
    }
    // All moving clips leave before the first is put down, so a clip cannot collide with its own
    // old place: one at 0 to 4 s can move by 1 s to 1 to 5 s.
    std::erase_if(track.clips, [&](const Clip& c) { return moving.contains(c.id); });
    // The carried transitions are copies taken above, so dropping those that name a moving clip
    // does not lose them.
    track_remove_transitions_referencing(track, moving);
  }

  // Put them down where they go, one after the other.
  std::vector<MovedSpan> zoom_moves;
  for (Prepared& p : prepared) {
    Track& destination = *project.at_mut(p.destination);
    TRY(require_unlocked(destination));
    const TimeRange range{p.clip.start, p.clip.duration};
    // Clips put down earlier in this loop already occupy their track, so they count here like the
    // clips that never moved.
    if (overwrite) {
      track_clear(destination, range, context);
    } else if (!track_is_free(destination, range, {})) {
      return unexpected(EditError::overlap(fmt::format("\"{}\" already has a clip between {} and {}", destination.name,
                                                       display_text(range.start), display_text(range.end()))));
    }
    // The span is the one the clip left: with a delta of 2 s, a clip from 5 s now starts at 7, and
    // 7 - 2 gives 5 again. This has to come before the clip is moved into the track below.
    if (p.destination.kind == TrackKind::video && carries_zooms(p.clip, project))
      zoom_moves.push_back(MovedSpan{TimeRange{p.clip.start - delta, p.clip.duration}, delta});
    track_add(destination, std::move(p.clip));
  }
  for (Carried& c : carried) project.at_mut(c.destination)->transitions.push_back(std::move(c.transition));

  // Zooms follow the camera and screen footage they were made over.
  carry_zooms_moving(zoom_moves, project, context);

  // Close what rounding left overlapping, then drop the transitions whose clips no longer meet.
  for (const TrackLocation& l : project.track_locations()) {
    // Tracks that need neither repair are skipped before at_mut is called.
    const Track& seen = *project.at(l);
    if (!has_sub_millisecond_overlap(seen) && track_transitions_hold(seen)) continue;
    Track& track = *project.at_mut(l);
    close_sub_millisecond_overlaps(track);
    track_repair_transitions(track, context);
  }
  return {};
}

EditResult update_clip(Project& project, const UpdateClipArgs& args, EditContext&) {
  const ItemLocation where = TRY(find_clip(project, args.clipID));
  Track& track = *project.at_mut(where.track);
  TRY(require_unlocked(track));
  const JSONObject* patch = args.patch.as_object();
  if (!patch) return unexpected(EditError::invalid("clip patch must be a JSON object"));
  // The key alone is refused, even when its value equals the present id.
  if (patch->find("id")) return unexpected(EditError::invalid("clip patch can't change \"id\""));
  // The patch makes a separate record, and the clip on the track is replaced only after both
  // checks pass.
  Clip patched = TRY(patched_record(args.patch, track.clips[where.index]));
  TRY(check_content(patched, track, project));
  TRY(check_source(patched, project));
  // Neighbours are not tested here: the project's validation refuses a patch that makes two clips
  // overlap or start before 0.
  track.clips[where.index] = std::move(patched);
  // The patch may have changed the start, so the order is restored; where.index may point to
  // another clip after this.
  track_sort_clips(track);
  return {};
}

EditResult link(Project& project, const LinkArgs& args, EditContext& context) {
  // Partners are included, so linking A, already linked to B, with C puts all three into the new
  // group. The count below is taken after this step.
  const std::vector<std::string> ids = TRY(expand(project, args.clipIDs, true));
  if (ids.size() < 2) return unexpected(EditError::invalid("link needs at least two clips"));
  const std::string group = context.make_id("lnk");
  const IdSet members(ids.begin(), ids.end());
  for (const TrackLocation& l : project.track_locations()) {
    const std::vector<Clip>& clips = project.at(l)->clips;
    if (std::none_of(clips.begin(), clips.end(), [&](const Clip& c) { return members.contains(c.id); })) continue;
    // Any earlier group of a member is overwritten, as a clip holds one group at most.
    for (Clip& c : project.at_mut(l)->clips)
      if (members.contains(c.id)) c.linkGroup = group;
  }
  return {};
}

EditResult unlink(Project& project, const UnlinkArgs& args, EditContext&) {
  // Only the named clips leave their group. The list is not widened to partners, which keep their
  // link to each other.
  for (const std::string& id : args.clipIDs) {
    const ItemLocation where = TRY(find_clip(project, id));
    project.at_mut(where.track)->clips[where.index].linkGroup.reset();
  }
  return {};
}

}  // namespace corvelin::editing
