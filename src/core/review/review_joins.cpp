/*
 * Finds clips the edit joined away by replaying joins on a copy of the old tracks. create walks
 * each track in list order and grows a run from its first clip while the next clip's id is gone,
 * covers finds a new clip spanning the cut and the joiner accepts the pair. Each absorbed id goes
 * into joins, and the shortened clip lists are put into a copy of the old project at the end.
 */
#include "core/review/review_joins.h"

#include <algorithm>
#include <optional>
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
  // With both null or both set from here on, testing first_media alone is enough before c_media is
  // read.
  if ((first_media == nullptr) != (c_media == nullptr)) return false;
  if (first_media != nullptr && first_media->mediaID != c_media->mediaID) return false;
  if (c.freezeFrame || c.speed != first.speed) return false;
  const Time first_end = first.freezeFrame ? first.sourceStart : source_end(first);
  // If first plays source 0 to 4 s and next starts at 4 s, a clip playing 0 to 6 s passes for a
  // tolerance under 2 s, while one ending at 4 s fails the second test.
  return c.sourceStart < first_end - tolerance && source_end(c) > next.sourceStart + tolerance;
}

}  // namespace

ReviewDiffJoins ReviewDiffJoins::create(const Project& old_project, const Project& new_project,
                                        const ReviewClipIndex& old_index, const ReviewClipIndex& new_index) {
  // Views of the ids inside new_project, which must stay unchanged while the set is in use.
  std::set<std::string_view> kept_transitions;
  for (const Track* track : new_project.video_and_audio_tracks())
    for (const Transition& transition : track->transitions) kept_transitions.insert(transition.id);

  // The joiner's copy: nothing locked, and no transition the edit deleted in the way of a join. A pair is
  // checked against its own track's clips and transitions, every track's transition sounds and the media,
  // so tracks whose clips all live on are copied without their clips.
  const auto takes_part = [&](const Track& track) {
    return std::any_of(track.clips.begin(), track.clips.end(),
                       [&](const Clip& c) { return !new_index.contains(c.id); });
  };
  Project working;
  working.settings = old_project.settings;
  working.media = old_project.media;
  for (const auto& [from, to] : {std::pair{&old_project.videoTracks, &working.videoTracks},
                                 std::pair{&old_project.audioTracks, &working.audioTracks}}) {
    to->reserve(from->size());
    for (const Track& track : *from) {
      // Fields not set here keep Track's defaults, so a new field that joining depends on has to
      // be copied too.
      Track& copy = to->emplace_back();
      copy.id = track.id;
      copy.kind = track.kind;
      copy.name = track.name;
      for (const Transition& transition : track.transitions)
        if (kept_transitions.contains(transition.id)) copy.transitions.push_back(transition);
      if (takes_part(track)) copy.clips = track.clips;
    }
  }
  const Joiner joiner = Joiner::taking_tracks(working);

  ReviewDiffJoins result;
  std::map<std::string, std::vector<Clip>> joined_lists;
  for (std::size_t t = 0; t < joiner.track_count(); ++t) {
    const Track& track = joiner.track(t);
    if (track.clips.empty()) continue;
    const Track* new_track = new_project.track(track.id);
    if (new_track == nullptr) continue;

    std::vector<const Clip*> fresh;
    for (const Clip& c : new_track->clips)
      if (!old_index.contains(c.id)) fresh.push_back(&c);

    // Each run: the position of its first clip, and where its joined clip is kept when it absorbed any.
    std::vector<std::pair<std::size_t, std::size_t>> runs;
    std::vector<Clip> joined_clips;
    std::size_t i = 0;
    while (i < track.clips.size()) {
      const std::size_t head = i;
      std::optional<Clip> joined;
      // The run's first clip as the new revision has it; it stays null when that clip is gone or
      // sits on another track, and then only fresh clips can cover a cut.
      const Clip* own = nullptr;
      if (auto placed = new_index.find(track.clips[head].id);
          placed != new_index.end() && placed->second.track == track.id)
        own = placed->second.clip;
      ++i;
      while ((own != nullptr || !fresh.empty()) && i < track.clips.size()) {
        // After the first join the cut is tested against the joined clip so far: with A, B and C,
        // B is joined to A, then C to that result.
        const Clip& first = joined ? *joined : track.clips[head];
        const Clip& next = track.clips[i];
        if (new_index.contains(next.id)) break;
        const bool covered =
            (own != nullptr && covers(*own, first, next)) ||
            std::any_of(fresh.begin(), fresh.end(), [&](const Clip* c) { return covers(*c, first, next); });
        if (!covered) break;
        Result<Clip, JoinerRefusal> pair = joiner.pair(first, next, t);
        if (!pair) break;
        // This must come before the assignment below: from the second join on, first refers to the
        // object that is overwritten there.
        result.joins.insert_or_assign(next.id, first.id);
        joined = std::move(*pair);
        ++i;
      }
      if (joined) joined_clips.push_back(std::move(*joined));
      // For clips A, B, C where only B was absorbed, the runs are (0, 0) and (2, npos).
      runs.emplace_back(head, joined ? joined_clips.size() - 1 : Joiner::npos);
    }
    if (joined_clips.empty()) continue;
    std::vector<Clip> clips;
    clips.reserve(runs.size());
    for (const auto& [head, kept] : runs)
      clips.push_back(kept == Joiner::npos ? track.clips[head] : std::move(joined_clips[kept]));
    joined_lists.insert_or_assign(track.id, std::move(clips));
  }

  if (!joined_lists.empty()) {
    // Copied from old_project, as working lacks the clips of some tracks and the deleted
    // transitions.
    result.project = old_project;
    for (TrackList* tracks : {&result.project->videoTracks, &result.project->audioTracks}) {
      for (Track& track : *tracks)
        if (auto found = joined_lists.find(track.id); found != joined_lists.end()) track.clips = found->second;
    }
  }
  return result;
}

}  // namespace corvelin
