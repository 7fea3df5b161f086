/*
 * Looks up the clip at a time on a track and the media item behind a clip; top_screen_clip
 * combines both, from the top track down. Results are null when nothing matches, and otherwise
 * point into the project.
 */
#include "core/checks/timeline_lookup.h"

namespace corvelin::quality_check {

MediaIndex media_index(const Project& project) {
  MediaIndex index;
  // emplace leaves an existing key alone, so the first of repeated ids stays. The keys view the
  // items' own id strings, so changing the project's media invalidates the index.
  for (const MediaItem& item : project.media) index.emplace(item.id, &item);
  return index;
}

const Clip* clip_under(const Track& track, Time t) {
  for (const Clip& clip : track.clips)
    if (clip.start <= t && t < end_of(clip)) return &clip;
  return nullptr;
}

const MediaItem* media_of(const Clip& clip, const MediaIndex& media) {
  const auto* content = std::get_if<MediaContent>(&clip.content.value);
  if (content == nullptr) return nullptr;
  const auto found = media.find(content->mediaID);
  return found == media.end() ? nullptr : found->second;
}

const Clip* top_screen_clip(Time t, const Project& project, const MediaIndex& media) {
  for (auto track = project.videoTracks.rbegin(); track != project.videoTracks.rend(); ++track) {
    if (track->hidden) continue;
    const Clip* clip = clip_under(*track, t);
    if (clip == nullptr || !clip->enabled) continue;
    const MediaItem* item = media_of(*clip, media);
    if (item != nullptr && item->role == MediaRole::screen) return clip;
  }
  return nullptr;
}

}  // namespace corvelin::quality_check
