/*
 * Compares two revisions of a project and lists what a reviewer should look at: clips added or
 * changed, transitions added or edited, and places where something was taken away. The entry point
 * is between(), which leaves early when nothing relevant moved, and otherwise builds one
 * ReviewDiffCorrespondence and reads all its id matches and time mapping from there. Removals are
 * gathered in new-timeline time, merged, dropped where an added clip covers them, and then pinned
 * to clips of the new revision by ReviewPins. Clip indexes and pins hold pointers into the
 * projects, so the projects must stay alive and unmodified while these are in use.
 */
#include "core/review/review_diff.h"

#include <algorithm>
#include <map>
#include <set>
#include <tuple>
#include <utility>

#include "core/history/unchanged_timeline.h"
#include "core/model/project.h"
#include "core/review/review_clip_time.h"
#include "core/review/review_correspondence.h"
#include "core/review/review_fingerprint.h"

namespace corvelin {

namespace {

using review_time::agree;
using review_time::fade_in;
using review_time::fade_out;
using review_time::source_end;
using review_time::tolerance;

// A trimmed clip keeps a fade that is unchanged, gone, or cut to the clip's new length.
bool fade_survives_trim(Time old_fade, Time new_fade, Time new_duration) {
  // With an old fade of 2 s and a clip trimmed to 1.5 s, a new fade of 2 s, 0 s or 1.5 s passes,
  // while 1 s counts as an edit.
  return new_fade == old_fade || new_fade == Time{} || new_fade == std::min(old_fade, new_duration);
}

// Where a keyframe at clip time k plays in the clip's source.
Time keyframe_source_time(const Clip& clip, Time k) {
  // A frozen clip does not advance through its source, so its keyframes are compared by timeline
  // position instead. Otherwise speed scales the clip time: with source start 10 s and speed 2, a
  // keyframe at 3 s plays at 16 s.
  if (clip.freezeFrame) return clip.start + k;
  return clip.sourceStart + Time::from_seconds(clip.speed * k.seconds());
}

// Whether a trimmed clip's keyframes are ones it had before, each at the same source time.
bool keyframes_survive_trim(const Clip& old_clip, const Clip& new_clip) {
  // Only the new clip's paths are walked, so keyframes lost to the trim are accepted, while a path
  // the old clip did not have is a change.
  for (const auto& [path, new_list] : new_clip.keyframes) {
    auto old_list = old_clip.keyframes.find(path);
    if (old_list == old_clip.keyframes.end()) return false;
    if (new_list.empty()) continue;
    if (old_list->second.empty()) return false;
    for (const Keyframe& n : new_list) {
      // Trimming 1 s off the head at speed 1 moves the source start from 0 to 1 s and a keyframe
      // from 3 to 2 s. Both give source time 3 s, so the keyframe counts as kept.
      const Time at = keyframe_source_time(new_clip, n.time);
      const bool kept = std::any_of(old_list->second.begin(), old_list->second.end(), [&](const Keyframe& o) {
        return agree(keyframe_source_time(old_clip, o.time), at) && o.value == n.value &&
               o.interpolation == n.interpolation;
      });
      if (!kept) return false;
    }
  }
  return true;
}

// Whether the clip or one of its later pieces plays material outside the reference clip's source.
bool plays_outside(const Clip& reference, const Clip& clip, const std::vector<const Clip*>& pieces) {
  // The limits are widened by the tolerance at both ends, so rounding in a trim does not count as
  // new material. Playing less than the reference is not outside; the missing part is reported
  // through the take cuts.
  const Time low = reference.sourceStart - tolerance;
  const Time high = source_end(reference) + tolerance;
  const auto outside = [&](const Clip& c) { return c.sourceStart < low || source_end(c) > high; };
  return outside(clip) || std::any_of(pieces.begin(), pieces.end(), [&](const Clip* piece) { return outside(*piece); });
}

// The first tests of a clip kept under its id: its track, its signature, its fades and its keyframes,
// then whether it still plays where (or what) it played.
bool kept_clip_changed(const ReviewDiffPlaced& old_placed, const ReviewDiffPlaced& new_placed,
                       const std::vector<const Clip*>& pieces, const ReviewDiffCorrespondence& c) {
  const Clip& o = *old_placed.clip;
  const Clip& n = *new_placed.clip;
  // The track comes first because the later tests of position read the old track's mode and assume
  // that the clip is still on it.
  if (old_placed.track != new_placed.track) return true;
  if (!review_diff::same_signature(o, n)) return true;

  // If neither the length nor the source start moved and nothing was split off, no trim can
  // explain a different fade or keyframe, so any difference in them is an edit.
  const bool untrimmed = n.duration == o.duration && pieces.empty() && n.sourceStart == o.sourceStart;
  for (const auto& [old_fade, new_fade] : {std::pair{fade_in(o), fade_in(n)}, std::pair{fade_out(o), fade_out(n)}}) {
    if (old_fade == new_fade) continue;
    if (untrimmed || !fade_survives_trim(old_fade, new_fade, n.duration)) return true;
  }
  if (o.keyframes != n.keyframes && (untrimmed || !keyframes_survive_trim(o, n))) return true;

  // On a cut-mode track a shift in time or a shorter clip is not a change of the clip itself. Only
  // material that it did not play before makes it changed.
  if (c.cut_tracks.contains(old_placed.track)) return plays_outside(o, n, pieces);
  // On other tracks the clip must start where the time map puts its old start and must still begin
  // at the same source time, so trimming its head marks it changed.
  if (!agree(n.start, c.time_map.start(o.start)) || !agree(n.sourceStart, o.sourceStart)) return true;
  // A split shortens the first part, so its end says nothing about an edit once later pieces
  // exist.
  if (!pieces.empty()) return false;
  // Either end is accepted: the one the time map gives, or the one that keeps the old length. If
  // the map takes an old end of 6 s to 5 s, a clip from 2 s may end at 5 s or still at 6 s.
  return !agree(end_of(n), c.time_map.end(end_of(o))) && !agree(n.duration, o.duration);
}

// The ids of media items whose look the edit changed; items new in the new revision do not count.
std::set<std::string, std::less<>> media_with_new_looks(const Project& old_project, const Project& new_project) {
  // The usual step leaves the media as they were: no index of them for it.
  if (old_project.media == new_project.media) return {};
  // The keys are views into the old project's ids, and for a repeated id the first item counts.
  std::map<std::string_view, const MediaItem*> old_media;
  for (const MediaItem& item : old_project.media) old_media.emplace(item.id, &item);
  std::set<std::string, std::less<>> ids;
  for (const MediaItem& item : new_project.media) {
    auto old_item = old_media.find(item.id);
    if (old_item != old_media.end() && old_item->second->look != item.look) ids.insert(item.id);
  }
  return ids;
}

// Leaves the anchor fields at their defaults; ReviewPins::pinned sets them once the removals are
// merged and filtered.
ReviewRemoval removal_at(std::string track, Time time, Time duration, std::vector<std::string> from) {
  ReviewRemoval removal;
  removal.trackID = std::move(track);
  removal.time = time;
  removal.duration = duration;
  removal.from = std::move(from);
  return removal;
}

}  // namespace

namespace review_diff {

// A later clip with the same id replaces an earlier one, whereas first_clips() keeps the earlier.
// The entries point into the project's clips, so adding or removing clips there makes them stale.
ReviewClipIndex index(const Project& project) {
  ReviewClipIndex clips;
  for (const Track* track : project.video_and_audio_tracks())
    for (const Clip& clip : track->clips) clips.insert_or_assign(clip.id, ReviewDiffPlaced{&clip, track->id});
  return clips;
}

ReviewTransitionIndex transitions_in(const Project& project) {
  ReviewTransitionIndex transitions;
  for (const Track* track : project.video_and_audio_tracks())
    for (const Transition& transition : track->transitions)
      transitions.insert_or_assign(transition.id, ReviewDiffPlacedTransition{&transition, track->id});
  return transitions;
}

// Strips the identity, the placement and whatever kept_clip_changed judges by its own rules,
// namely fades and keyframes. Name, tags and link group are dropped as well, so changing only
// those does not make a kept clip changed.
Clip signature(const Clip& clip) {
  Clip s = clip;
  s.id.clear();
  s.name.reset();
  s.start = Time{};
  s.duration = Time{};
  s.sourceStart = Time{};
  s.linkGroup.reset();
  s.keyframes.clear();
  s.tags.clear();
  if (s.audio) {
    s.audio->fadeIn = Time{};
    s.audio->fadeOut = Time{};
  }
  return s;
}

// Gives the answer of comparing two signatures without copying two whole clips. The two functions
// must stay in step: a new Clip field that signature() keeps needs a comparison here, or edits to
// it go unnoticed.
bool same_signature(const Clip& a, const Clip& b) {
  // Every field that signature() keeps; the sound settings compared with their fades left out.
  if (!(a.content == b.content && a.speed == b.speed && a.freezeFrame == b.freezeFrame && a.holdEdges == b.holdEdges &&
        a.loop == b.loop && a.enabled == b.enabled && a.video == b.video && a.pointer == b.pointer &&
        a.depth == b.depth && a.alternates == b.alternates))
    return false;
  // From here on both clips have sound settings or neither has, so b.audio can be read below
  // whenever a.audio is set.
  if (a.audio.has_value() != b.audio.has_value()) return false;
  if (!a.audio) return true;
  // The copy takes over b's fades, so the comparison can differ only in the other sound settings,
  // including any added later.
  AudioProperties faded = *a.audio;
  faded.fadeIn = b.audio->fadeIn;
  faded.fadeOut = b.audio->fadeOut;
  return faded == *b.audio;
}

// Two titles that differ only in how they animate in and out get equal signatures, as when a split
// leaves the entrance on the first piece and the exit on the last.
Clip text_neutral_signature(const Clip& clip) {
  Clip s = signature(clip);
  if (auto* text = std::get_if<TextContent>(&s.content.value)) {
    text->animationIn.reset();
    text->animationOut.reset();
  }
  return s;
}

ReviewChanges between(const Project& old_project, const Project& new_project) {
  // Every clip and transition where it was, and no media look changed under them: nothing to review. Spares a
  // step that only flipped a switch or added a marker the indexes of every clip of both revisions.
  const std::set<std::string, std::less<>> new_looks = media_with_new_looks(old_project, new_project);
  if (new_looks.empty() && clips_and_transitions_unchanged(old_project, new_project)) return {};

  // Must stay below the early return: building the correspondence raises the count in builds(),
  // which has to stand still for quiet steps.
  const ReviewDiffCorrespondence c = ReviewDiffCorrespondence::create(old_project, new_project);
  // Static, so that pieces_of can return a reference that outlives the call for clips without
  // pieces.
  static const std::vector<const Clip*> no_pieces;
  const auto pieces_of = [&](std::string_view id) -> const std::vector<const Clip*>& {
    auto found = c.pieces.find(id);
    return found == c.pieces.end() ? no_pieces : found->second;
  };

  // The sets hold views of ids owned by the projects or by c. They are copied into strings before
  // the function returns.
  std::set<std::string_view> changed;
  // The old index already has the joins applied. If b was joined into a, the new a 0-4 is compared
  // with a joined a 0-4 and not with the old a 0-2, and b is not looked up at all.
  for (const auto& [id, old_placed] : c.old_index) {
    auto new_placed = c.new_index.find(id);
    if (new_placed != c.new_index.end() && kept_clip_changed(old_placed, new_placed->second, pieces_of(id), c))
      changed.insert(id);
  }

  // Pieces of clips off the cut-mode tracks sit where the time map puts their material.
  for (const auto& [old_id, pieces] : c.pieces) {
    auto old_placed = c.old_index.find(old_id);
    if (old_placed == c.old_index.end() || c.cut_tracks.contains(old_placed->second.track)) continue;
    const Clip& o = *old_placed->second.clip;
    for (const Clip* piece : pieces) {
      // The expected place follows from how far into the source the piece begins. For an old clip
      // at 10 s with source start 0 and speed 2, a piece with source start 6 s belongs at 13 s,
      // which the time map then carries to the new timeline. The speed test also keeps the
      // division away from zero.
      Time expected = o.start;
      if (!o.freezeFrame && o.speed > 0)
        expected += Time::from_seconds((1.0 / o.speed) * (piece->sourceStart - o.sourceStart).seconds());
      if (!agree(piece->start, c.time_map.start(expected))) changed.insert(piece->id);
    }
  }

  if (!new_looks.empty()) {
    for (const auto& [id, placed] : c.new_index) {
      // Clips that are new in their own right are passed over, since they are listed as added
      // anyway.
      if (!c.old_index.contains(id) && !c.recreated.contains(id)) continue;
      const MediaContent* media = placed.clip->content.as_media();
      if (media != nullptr && new_looks.contains(media->mediaID)) changed.insert(id);
    }
  }

  // A new id alone does not make a clip an addition. Split pieces and re-created clips play
  // material that was there before.
  std::set<std::string_view> added;
  for (const auto& [id, placed] : c.new_index)
    if (!c.old_index.contains(id) && !c.splits.contains(id) && !c.recreated.contains(id)) added.insert(id);

  // Timeline order: by start in the new revision, then by id; the sets already list ids in byte order.
  const auto in_timeline_order = [&](const std::set<std::string_view>& ids) {
    std::vector<std::string> out(ids.begin(), ids.end());
    const auto start_of = [&](const std::string& id) {
      auto found = c.new_index.find(id);
      return found == c.new_index.end() ? Time{} : found->second.clip->start;
    };
    std::stable_sort(out.begin(), out.end(),
                     [&](const std::string& a, const std::string& b) { return start_of(a) < start_of(b); });
    return out;
  };

  ReviewChanges changes;
  changes.added = in_timeline_order(added);
  changes.changed = in_timeline_order(changed);

  // Made from the old project itself and not from the joined copy, so that clips a join absorbed
  // can still be looked up under their own ids.
  const ReviewFingerprintObjects fingerprints = ReviewFingerprintObjects::create(old_project);
  const auto keep_before = [&](const std::string& id) {
    if (changes.before.contains(id)) return;
    if (std::optional<std::string> fingerprint = fingerprints.fingerprint(id))
      changes.before.emplace(id, std::move(*fingerprint));
  };
  // A changed id can also be a split piece or a re-created clip. Those ids are new and have no
  // earlier state to keep.
  for (const std::string& id : changes.changed)
    if (c.old_index.contains(id)) keep_before(id);

  for (const auto& [id, placed] : c.new_transitions) {
    // A renamed transition was matched as the old one made again, so it is neither new nor edited.
    if (c.transition_renames.contains(id)) continue;
    auto old_placed = c.old_transitions.find(id);
    if (old_placed == c.old_transitions.end()) {
      changes.transitions.emplace_back(id);
      continue;
    }
    const Transition& o = *old_placed->second.transition;
    const Transition& n = *placed.transition;
    // Other fields, such as the clips a transition names, do not mark it as edited here.
    if (o.type != n.type || o.direction != n.direction || o.duration != n.duration) {
      changes.transitions.emplace_back(id);
      keep_before(changes.transitions.back());
    }
  }

  // Removals: material cut from the take, clips gone from other tracks, transitions gone.
  std::map<std::string_view, std::vector<std::string>> absorbed;
  // Turns the joins around: b>a and c>a become a with b and c. A removal of a then names a, b and
  // c as its sources, although the joined index knows only a.
  for (const auto& [joined_id, absorber] : c.joins) absorbed[absorber].push_back(joined_id);
  const auto from_clip = [&](std::string_view id) {
    std::vector<std::string> from{std::string(id)};
    if (auto found = absorbed.find(id); found != absorbed.end())
      from.insert(from.end(), found->second.begin(), found->second.end());
    return from;
  };
  std::set<std::string_view> recreated_old;
  for (const auto& [new_id, old_id] : c.recreated) recreated_old.insert(old_id);
  std::set<std::string_view> renamed_old;
  for (const auto& [new_id, old_id] : c.transition_renames) renamed_old.insert(old_id);

  std::vector<ReviewRemoval> removals;
  // Take cuts cover the cut-mode tracks, so the loop after this one skips those tracks. Otherwise
  // a deleted clip there would be reported twice.
  for (const ReviewDiffTakeCut& cut : c.take_cuts)
    removals.push_back(removal_at(cut.track, c.time_map.start(cut.start), cut.duration, from_clip(cut.clip)));
  for (const auto& [id, placed] : c.old_index) {
    // A vanished id is no removal if later pieces of the clip live on or if it was made again
    // under a new id.
    if (c.new_index.contains(id) || c.pieces.contains(id) || c.cut_tracks.contains(placed.track) ||
        recreated_old.contains(id))
      continue;
    removals.push_back(removal_at(std::string(placed.track), c.time_map.start(placed.clip->start),
                                  placed.clip->duration, from_clip(id)));
  }
  // Taken from the old revision without joins, because its transitions may name a clip that a join
  // has since absorbed.
  const ReviewFirstClips old_clips = first_clips(old_project);
  for (const auto& [id, placed] : c.old_transitions) {
    if (c.new_transitions.contains(id) || renamed_old.contains(id)) continue;
    // A transition whose clips cannot be found has no place on the timeline and is not reported.
    // The others get zero length, so merging one with a clip removal leaves the length of missing
    // material as it was.
    if (const std::optional<Time> cut = cut_point(*placed.transition, old_clips))
      removals.push_back(removal_at(std::string(placed.track), c.time_map.start(*cut), Time{}, {std::string(id)}));
  }

  // Neighbours deleted together often land on one point. If the time map takes both b 2-4 and c
  // 4-6 to 2 s, they become one removal of 4 s. The times must therefore be mapped before this
  // step.
  removals = merged(removals);

  // Material taken away where an added clip now sits is part of that clip's change.
  std::map<std::string_view, std::vector<const Clip*>> added_on_track;
  for (const std::string& id : changes.added) {
    // The ids in changes.added were taken from new_index, so the lookup cannot miss.
    const ReviewDiffPlaced& placed = c.new_index.find(id)->second;
    added_on_track[placed.track].push_back(placed.clip);
  }
  std::erase_if(removals, [&](const ReviewRemoval& removal) {
    auto clips = added_on_track.find(removal.trackID);
    if (clips == added_on_track.end()) return false;
    return std::any_of(clips->second.begin(), clips->second.end(), [&](const Clip* clip) {
      // The range is shifted early by the tolerance at both ends. With a 2 ms tolerance and an
      // added clip at 4-6 s, a removal at 3.998 s is dropped, but one at 5.998 s stays, as it
      // belongs to the cut after the clip.
      return clip->start - tolerance <= removal.time && removal.time < end_of(*clip) - tolerance;
    });
  });

  // Built once for all removals, since it sorts the clips of each track.
  const ReviewPins pins = ReviewPins::create(new_project);
  changes.removals.reserve(removals.size());
  for (const ReviewRemoval& removal : removals) changes.removals.push_back(pins.pinned(removal));
  std::stable_sort(changes.removals.begin(), changes.removals.end(),
                   [](const ReviewRemoval& a, const ReviewRemoval& b) {
                     return std::tie(a.time, a.trackID) < std::tie(b.time, b.trackID);
                   });
  // Runs after the filter, so a removal that was dropped leaves no fingerprints behind for its
  // sources.
  for (const ReviewRemoval& removal : changes.removals)
    for (const std::string& id : removal.from) keep_before(id);
  return changes;
}

// Sorts pointers, so the input stays as it is. The result is ordered by track and then time;
// between() puts it in time order later.
std::vector<ReviewRemoval> merged(const std::vector<ReviewRemoval>& removals) {
  std::vector<const ReviewRemoval*> sorted;
  sorted.reserve(removals.size());
  for (const ReviewRemoval& removal : removals) sorted.push_back(&removal);
  std::stable_sort(sorted.begin(), sorted.end(), [](const ReviewRemoval* a, const ReviewRemoval* b) {
    return std::tie(a->trackID, a->time) < std::tie(b->trackID, b->time);
  });
  std::vector<ReviewRemoval> out;
  for (const ReviewRemoval* removal : sorted) {
    // A group keeps the time of its first removal and each candidate is compared with that time,
    // so a chain of closely spaced removals cannot stretch the group step by step.
    if (!out.empty() && out.back().trackID == removal->trackID && agree(out.back().time, removal->time)) {
      ReviewRemoval& kept = out.back();
      kept.duration += removal->duration;
      // Lengths add up, but an id is listed once, even when the same clip lost material in two
      // places that now meet.
      for (const std::string& id : removal->from)
        if (std::find(kept.from.begin(), kept.from.end(), id) == kept.from.end()) kept.from.push_back(id);
      continue;
    }
    out.push_back(*removal);
  }
  return out;
}

// Indexes the whole project for a single removal. For several, build one ReviewPins and reuse it,
// as between() does.
ReviewRemoval pinned(const ReviewRemoval& removal, const Project& project) {
  return ReviewPins::create(project).pinned(removal);
}

ReviewFirstClips first_clips(const Project& project) {
  ReviewFirstClips clips;
  for (const Track* track : project.video_and_audio_tracks())
    for (const Clip& clip : track->clips) clips.emplace(clip.id, &clip);
  return clips;
}

// The end of the outgoing clip is preferred. The start of the incoming clip is used if no outgoing
// clip is named or the named one is not found.
std::optional<Time> cut_point(const Transition& transition, const ReviewFirstClips& clips) {
  if (transition.fromClipID)
    if (auto found = clips.find(*transition.fromClipID); found != clips.end()) return end_of(*found->second);
  if (transition.toClipID)
    if (auto found = clips.find(*transition.toClipID); found != clips.end()) return found->second->start;
  return std::nullopt;
}

}  // namespace review_diff

ReviewPins ReviewPins::create(const Project& project) {
  ReviewPins pins;
  for (const Track* track : project.video_audio_and_look_tracks()) {
    // For tracks sharing an id the first one is indexed and the others are skipped.
    auto [slot, fresh] = pins.tracks_.try_emplace(track->id);
    if (!fresh) continue;
    TrackIndex& index = slot->second;
    index.track = track;
    const std::size_t n = track->clips.size();
    index.by_start.reserve(n);
    index.by_end.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
      index.by_start.emplace_back(track->clips[i].start, i);
      index.by_end.emplace_back(end_of(track->clips[i]), i);
    }
    // Descending starts put the clips that begin at or after a given time at the front of the
    // list. The ascending ends below do the same for clips that finish by a given time.
    std::sort(index.by_start.begin(), index.by_start.end(),
              [](const auto& a, const auto& b) { return a.first > b.first; });
    std::sort(index.by_end.begin(), index.by_end.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    index.first_index.reserve(n);
    index.last_index.reserve(n);
    // Running minimum and maximum of the track positions, so each prefix knows its first or last
    // clip in track order. Clips stored with starts 5 s and 2 s give first_index 0, 0: for a
    // removal at 1 s the clip at 5 s is chosen, because it comes first in the track, not because
    // it is nearest.
    for (std::size_t i = 0; i < n; ++i) {
      index.first_index.push_back(i == 0 ? index.by_start[i].second
                                         : std::min(index.first_index.back(), index.by_start[i].second));
      index.last_index.push_back(i == 0 ? index.by_end[i].second
                                        : std::max(index.last_index.back(), index.by_end[i].second));
    }
  }
  return pins;
}

ReviewRemoval ReviewPins::pinned(const ReviewRemoval& removal) const {
  ReviewRemoval out = removal;
  // Old anchors are cleared first, so a removal whose track is gone, or that finds no clip, comes
  // back unpinned.
  out.anchorClipID.reset();
  out.anchorEdge.reset();
  out.offset = Time{};
  auto found = tracks_.find(removal.trackID);
  if (found == tracks_.end()) return out;
  const TrackIndex& index = found->second;

  // The first clip in track order that starts no earlier than 2 ms before the removal.
  const Time earliest = removal.time - review_time::tolerance;
  const auto starts = std::partition_point(index.by_start.begin(), index.by_start.end(),
                                           [&](const auto& entry) { return entry.first >= earliest; });
  // The iterator's distance from the front is the number of clips that qualify, and the entry just
  // before it holds the lowest track position among them.
  if (starts != index.by_start.begin()) {
    const Clip& clip =
        index.track->clips[index.first_index[static_cast<std::size_t>(starts - index.by_start.begin()) - 1]];
    out.anchorClipID = clip.id;
    out.anchorEdge = ClipEdge::start;
    // Usually zero or negative: a removal at 4 s before a clip starting at 5 s gets the offset -1
    // s. It can be positive only within the tolerance.
    out.offset = removal.time - clip.start;
    return out;
  }
  // Else the last clip in track order that ends no later than 2 ms after it.
  const Time latest = removal.time + review_time::tolerance;
  const auto ends = std::partition_point(index.by_end.begin(), index.by_end.end(),
                                         [&](const auto& entry) { return entry.first <= latest; });
  // Reached when no clip starts late enough. A removal at 8 s after a last clip ending at 6 s is
  // pinned to that end with offset 2 s. A lone clip 0-10 s around a removal at 5 s fits neither
  // search, and the removal stays without an anchor.
  if (ends != index.by_end.begin()) {
    const Clip& clip = index.track->clips[index.last_index[static_cast<std::size_t>(ends - index.by_end.begin()) - 1]];
    out.anchorClipID = clip.id;
    out.anchorEdge = ClipEdge::end;
    out.offset = removal.time - end_of(clip);
  }
  return out;
}

}  // namespace corvelin
