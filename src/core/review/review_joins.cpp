#include "core/review/review_joins.h"

#include <algorithm>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "core/joins/joiner.h"
#include "core/review/review_clip_time.h"

namespace corvelin {

namespace {

using review_time::source_end;
using review_time::tolerance;

// Whether the new clip c plays the material of `first` up to the cut and of `next` after it.
bool covers(const Clip& c, const Clip& first, const Clip& next) {
  const MediaContent* first_media = first.content.as_media();
  const MediaContent* c_media = c.content.as_media();
  if ((first_media == nullptr) != (c_media == nullptr)) return false;
  if (first_media != nullptr && first_media->mediaID != c_media->mediaID) return false;
  if (c.freezeFrame || c.speed != first.speed) return false;
  const Time first_end = first.freezeFrame ? first.sourceStart : source_end(first);
  return c.sourceStart < first_end - tolerance && source_end(c) > next.sourceStart + tolerance;
}

}  // namespace

ReviewDiffJoins ReviewDiffJoins::create(const Project& old_project, const Project& new_project,
                                        const ReviewClipIndex& old_index, const ReviewClipIndex& new_index) {
  std::set<std::string_view> kept_transitions;
  for (const Track* track : new_project.video_and_audio_tracks())
    for (const Transition& transition : track->transitions) kept_transitions.insert(transition.id);

  // The joiner's copy: nothing locked, and no transition the edit deleted in the way of a join.
  Project working = old_project;
  for (std::vector<Track>* tracks : {&working.videoTracks, &working.audioTracks}) {
    for (Track& track : *tracks) {
      track.locked = false;
      std::erase_if(track.transitions,
                    [&](const Transition& transition) { return !kept_transitions.contains(transition.id); });
    }
  }
  const Joiner joiner = Joiner::taking_tracks(working);

  ReviewDiffJoins result;
  std::map<std::string, std::vector<Clip>> joined_lists;
  std::vector<const Clip*> candidates;
  for (std::size_t t = 0; t < joiner.track_count(); ++t) {
    const Track& track = joiner.track(t);
    if (track.clips.empty()) continue;
    const bool all_kept =
        std::all_of(track.clips.begin(), track.clips.end(), [&](const Clip& c) { return new_index.contains(c.id); });
    if (all_kept) continue;
    const Track* new_track = new_project.track(track.id);
    if (new_track == nullptr) continue;

    std::vector<const Clip*> fresh;
    for (const Clip& c : new_track->clips)
      if (!old_index.contains(c.id)) fresh.push_back(&c);

    std::vector<Clip> runs;
    std::size_t i = 0;
    while (i < track.clips.size()) {
      Clip first = track.clips[i];
      candidates = fresh;
      if (auto placed = new_index.find(first.id); placed != new_index.end() && placed->second.track == track.id)
        candidates.push_back(&placed->second.clip);
      ++i;
      if (!candidates.empty()) {
        while (i < track.clips.size()) {
          const Clip& next = track.clips[i];
          if (new_index.contains(next.id)) break;
          const bool covered =
              std::any_of(candidates.begin(), candidates.end(), [&](const Clip* c) { return covers(*c, first, next); });
          if (!covered) break;
          Result<Clip, JoinerRefusal> joined = joiner.pair(first, next, t);
          if (!joined) break;
          result.joins.insert_or_assign(next.id, first.id);
          first = std::move(*joined);
          ++i;
        }
      }
      runs.push_back(std::move(first));
    }
    if (runs.size() < track.clips.size()) joined_lists.insert_or_assign(track.id, std::move(runs));
  }

  result.project = old_project;
  if (!joined_lists.empty()) {
    for (std::vector<Track>* tracks : {&result.project.videoTracks, &result.project.audioTracks}) {
      for (Track& track : *tracks)
        if (auto found = joined_lists.find(track.id); found != joined_lists.end()) track.clips = found->second;
    }
  }
  return result;
}

}  // namespace corvelin
