#include "core/history/timeline_clips.h"

#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "core/history/clip_changes.h"
#include "core/history/track_labels.h"
#include "core/history/unchanged_timeline.h"
#include "core/json/obj.h"
#include "core/json/obj_out.h"

namespace corvelin {

Result<PlacedClip, DecodeError> JsonCodec<PlacedClip>::read(const Json& j) {
  Obj o = TRY(Obj::of(j));
  PlacedClip p;
  p.clip = TRY(o.req<Clip>("clip"));
  p.trackID = TRY(o.req<std::string>("trackID"));
  p.track = TRY(o.req<std::string>("track"));
  return p;
}

Json JsonCodec<PlacedClip>::write(const PlacedClip& p) {
  return Json::from(ObjOut().put("clip", p.clip).put("trackID", p.trackID).put("track", p.track));
}

namespace {

bool clip_ids_unique(const std::vector<const Track*>& tracks) {
  std::size_t count = 0;
  for (const Track* track : tracks) count += track->clips.size();
  std::unordered_set<std::string_view> ids;
  ids.reserve(count);
  for (const Track* track : tracks) {
    for (const Clip& clip : track->clips) {
      if (!ids.insert(clip.id).second) return false;
    }
  }
  return true;
}

// The clips of the tracks not in `left_alone` under their ids, a later clip of an id replacing an earlier one.
TimelineClips placed_except(const Project& project, const std::vector<const Track*>& tracks,
                            const std::unordered_set<const Track*>& left_alone) {
  const auto labels = TrackLabels::of(project);
  TimelineClips out;
  for (const Track* track : tracks) {
    if (left_alone.contains(track)) continue;
    auto label = labels.find(track->id);
    const std::string& name = label == labels.end() ? track->name : label->second;
    for (const Clip& clip : track->clips) out.set(clip.id, PlacedClip{clip, track->id, name});
  }
  return out;
}

}  // namespace

std::pair<TimelineClips, TimelineClips> TimelineClips::differing(const Project& before, const Project& after) {
  // The same clips on the same tracks in both revisions, repeated ids included: whole, the two collections
  // would be equal, so no change is lost by leaving both empty, and no clip id of the project is looked at.
  if (clips_and_transitions_unchanged(before, after)) return {};
  const std::vector<const Track*> tracks_before = before.video_and_audio_tracks();
  const std::vector<const Track*> tracks_after = after.video_and_audio_tracks();
  if (!clip_ids_unique(tracks_before) || !clip_ids_unique(tracks_after)) {
    return {from_project(before), from_project(after)};
  }
  // With every clip id once in each revision, a clip of such a track is placed on the same track id, equal,
  // in both, so it is no change.
  std::unordered_map<std::string_view, const Track*> after_by_id;
  after_by_id.reserve(tracks_after.size());
  for (const Track* track : tracks_after) after_by_id.emplace(track->id, track);
  std::unordered_set<const Track*> alone_before;
  std::unordered_set<const Track*> alone_after;
  for (const Track* track : tracks_before) {
    auto later = after_by_id.find(track->id);
    if (later == after_by_id.end() || alone_after.contains(later->second)) continue;
    if (track == later->second || track->clips == later->second->clips) {  // a shared track is unchanged
      alone_before.insert(track);
      alone_after.insert(later->second);
    }
  }
  return {placed_except(before, tracks_before, alone_before), placed_except(after, tracks_after, alone_after)};
}

TimelineClips TimelineClips::from_project(const Project& project) {
  return placed_except(project, project.video_and_audio_tracks(), {});
}

const PlacedClip* TimelineClips::get(std::string_view id) const {
  auto it = clips_.find(id);
  return it == clips_.end() ? nullptr : &it->second;
}

void TimelineClips::set(const std::string& id, std::optional<PlacedClip> clip) {
  if (clip) {
    clips_.insert_or_assign(id, std::move(*clip));
  } else {
    clips_.erase(id);
  }
}

bool TimelineClips::matches(const TimelineClips& other) const {
  if (clips_.size() != other.clips_.size()) return false;
  for (const auto& [id, placed] : clips_) {
    const PlacedClip* theirs = other.get(id);
    if (theirs == nullptr || theirs->trackID != placed.trackID) return false;
    if (!clip_changes::same(placed.clip, theirs->clip)) return false;
  }
  return true;
}

}  // namespace corvelin
