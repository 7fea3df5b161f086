#include "core/history/timeline_clips.h"

#include "core/history/clip_changes.h"
#include "core/history/track_labels.h"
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

TimelineClips TimelineClips::from_project(const Project& project) {
  const auto labels = TrackLabels::of(project);
  TimelineClips out;
  for (const Track* track : project.video_and_audio_tracks()) {
    auto label = labels.find(track->id);
    const std::string& name = label == labels.end() ? track->name : label->second;
    for (const Clip& clip : track->clips) {
      out.clips_.insert_or_assign(clip.id, PlacedClip{clip, track->id, name});
    }
  }
  return out;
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
