/*
 * Works out which clips and transitions of a new project stand for which of an old one, even where
 * their ids differ. create() runs the searches in a fixed order, since later ones read what
 * earlier ones stored in the same object: indexes, joins, splits, time map, re-creations,
 * transition renames, take cuts and carriers. When clips were joined, a joined form of the old
 * project replaces it for the splits and the time map, while transitions and carriers go back to
 * the original. The searches for splits, re-creations and renames only try to match ids that one
 * side lacks.
 */
#include "core/review/review_correspondence.h"

#include <algorithm>
#include <atomic>
#include <optional>
#include <string_view>
#include <tuple>
#include <unordered_map>

#include "core/model/project.h"
#include "core/review/review_clip_time.h"
#include "core/review/review_diff.h"
#include "core/review/review_joins.h"

namespace corvelin {

namespace {

using review_time::agree;
using review_time::fade_in;
using review_time::fade_out;
using review_time::source_end;
using review_time::tolerance;

// New clips that are later pieces of an old clip of the same track: the piece starts no earlier than
// the old clip's continuation, plays the same material the same way, and plays what followed the
// continuation inside the old clip's source.
ReviewIdMap find_splits(const Project& joined_old, const Project& new_project, const ReviewClipIndex& old_index,
                        const ReviewClipIndex& new_index) {
  ReviewIdMap splits;
  for (const Track* new_track : new_project.video_and_audio_tracks()) {
    if (new_track->clips.empty()) continue;
    const Track* old_track = joined_old.track(new_track->id);
    if (old_track == nullptr) continue;

    // The old clips that live on, with their continuations and signatures, made once per track.
    struct Survivor {
      // Both pointers refer to clips owned by the projects, which must outlive the search. The
      // signatures stay empty until a comparison needs them, then serve the track's other new
      // clips.
      const Clip* old_clip;
      const Clip* continuation;
      std::optional<Clip> old_signature;
      std::optional<Clip> new_signature;
    };
    std::vector<Survivor> survivors;
    bool gathered = false;

    for (const Clip& fresh : new_track->clips) {
      if (old_index.contains(fresh.id)) continue;
      // Gathered at the first new clip, so a track without new ids skips this work.
      if (!gathered) {
        for (const Clip& c : old_track->clips)
          if (auto placed = new_index.find(c.id); placed != new_index.end())
            survivors.push_back({&c, placed->second.clip, std::nullopt, std::nullopt});
        gathered = true;
      }
      const Clip wanted = review_diff::text_neutral_signature(fresh);
      for (Survivor& s : survivors) {
        // A piece placed before the continuation is not a later part of it.
        if (fresh.start < s.continuation->start) continue;
        if (!s.old_signature) s.old_signature = review_diff::text_neutral_signature(*s.old_clip);
        // The piece may look like the clip before the edit or like its continuation now, so a
        // match with either is enough. The second signature is made only when the first differs.
        if (!(*s.old_signature == wanted)) {
          if (!s.new_signature) s.new_signature = review_diff::text_neutral_signature(*s.continuation);
          if (!(*s.new_signature == wanted)) continue;
        }
        // Say the old clip played source 0 to 10 s and its continuation plays 0 to 4 s. A piece
        // playing 4 to 10 s is accepted, while one playing 3 to 10 s is not, because it repeats a
        // second the continuation still has. A freeze frame has no source length, so only its
        // frame time is compared.
        const bool accepted = s.old_clip->freezeFrame ? agree(fresh.sourceStart, s.old_clip->sourceStart)
                                                      : fresh.sourceStart >= source_end(*s.continuation) - tolerance &&
                                                            source_end(fresh) <= source_end(*s.old_clip) + tolerance;
        if (accepted) {
          // The first fitting survivor in the old track's order wins, so a new clip gets one
          // origin, though one old clip may have several pieces.
          splits.insert_or_assign(fresh.id, s.old_clip->id);
          break;
        }
      }
    }
  }
  return splits;
}

// Whether a fresh clip makes a vanished one again: the same material, length, look and animation at
// the place the time map gives the vanished clip.
bool recreates(const ReviewDiffPlaced& fresh, const ReviewDiffPlaced& gone, const ReviewTimeMap& time_map) {
  const Clip& f = *fresh.clip;
  const Clip& g = *gone.clip;
  // Times are compared within the tolerance, but content, keyframes and fades must be equal. The
  // old start goes through the time map first, so a clip that merely moved because of edits before
  // it can still match.
  return agree(f.duration, g.duration) && agree(f.sourceStart, g.sourceStart) && f.content == g.content &&
         agree(time_map.start(g.start), f.start) && review_diff::same_signature(g, f) && f.keyframes == g.keyframes &&
         fade_in(f) == fade_in(g) && fade_out(f) == fade_out(g);
}

ReviewIdMap find_recreated(const ReviewDiffCorrespondence& c) {
  std::map<std::string_view, std::vector<const ReviewDiffPlaced*>> gone;  // by track, in old id order
  for (const auto& [id, placed] : c.old_index)
    if (!c.new_index.contains(id) && !c.pieces.contains(id)) gone[placed.track].push_back(&placed);
  ReviewIdMap recreated;
  // Nothing vanished, so no new clip can be a re-creation.
  if (gone.empty()) return recreated;

  std::vector<const ReviewDiffPlaced*> fresh;
  for (const auto& [id, placed] : c.new_index)
    if (!c.old_index.contains(id) && !c.splits.contains(id)) fresh.push_back(&placed);
  // Ids come in byte order, so a stable sort by start orders by (start, id).
  std::stable_sort(fresh.begin(), fresh.end(), [](const ReviewDiffPlaced* a, const ReviewDiffPlaced* b) {
    return a->clip->start < b->clip->start;
  });

  for (const ReviewDiffPlaced* f : fresh) {
    auto list = gone.find(f->track);
    if (list == gone.end()) continue;
    std::vector<const ReviewDiffPlaced*>& candidates = list->second;
    const auto match = std::find_if(candidates.begin(), candidates.end(),
                                    [&](const ReviewDiffPlaced* g) { return recreates(*f, *g, c.time_map); });
    if (match == candidates.end()) continue;
    recreated.insert_or_assign(f->clip->id, (*match)->clip->id);
    // Each vanished clip is used once: if it was pasted back twice, the earlier copy takes its
    // identity and the later one stays a new clip.
    candidates.erase(match);
  }
  return recreated;
}

// New transitions that make a deleted one again: same track, type, direction and length, cutting where
// the time map puts the deleted one's cut.
ReviewIdMap find_transition_renames(const ReviewDiffCorrespondence& c, const Project& old_project,
                                    const Project& new_project) {
  ReviewIdMap renames;
  std::vector<const ReviewTransitionIndex::value_type*> vanished;
  for (const auto& entry : c.old_transitions)
    if (!c.new_transitions.contains(entry.first)) vanished.push_back(&entry);
  if (vanished.empty()) return renames;

  // Looked up separately because each transition's cut must be found among the clips of its own
  // project.
  const review_diff::ReviewFirstClips old_clips = review_diff::first_clips(old_project);
  const review_diff::ReviewFirstClips new_clips = review_diff::first_clips(new_project);
  for (const auto& [id, placed] : c.new_transitions) {
    if (c.old_transitions.contains(id)) continue;
    const std::optional<Time> cut = review_diff::cut_point(*placed.transition, new_clips);
    // Without a cut point there is no place to compare, so the transition stays new.
    if (!cut) continue;
    const auto match = std::find_if(vanished.begin(), vanished.end(), [&](const auto* entry) {
      const ReviewDiffPlacedTransition& v = entry->second;
      const Transition& n = *placed.transition;
      if (v.track != placed.track || v.transition->type != n.type || v.transition->direction != n.direction ||
          v.transition->duration != n.duration)
        return false;
      const std::optional<Time> old_cut = review_diff::cut_point(*v.transition, old_clips);
      // The old cut is moved to new timeline time before the comparison; the raw times would
      // disagree after any ripple ahead of it.
      return old_cut && agree(c.time_map.start(*old_cut), *cut);
    });
    if (match == vanished.end()) continue;
    renames.insert_or_assign(std::string(id), std::string((*match)->first));
    // Taken out so that no second new transition can claim the same old one.
    vanished.erase(match);
  }
  return renames;
}

// New clips that play material of a clip a join took away: the pieces and re-creations of the clip
// that absorbed it, and that clip itself on the joined-away clip's track.
std::vector<std::pair<std::string, std::string>> find_carriers(const ReviewDiffCorrespondence& c,
                                                               const Project& old_project) {
  std::vector<std::pair<std::string, std::string>> carriers;
  if (c.joins.empty()) return carriers;

  // Built from the original project because c.old_index describes the joined one after a join, and
  // the clips that were joined away have to be found here.
  std::unordered_map<std::string_view, std::pair<const Clip*, const std::string*>> old_clips;
  for (const Track* track : old_project.video_and_audio_tracks())
    for (const Clip& clip : track->clips) old_clips.insert_or_assign(clip.id, std::pair{&clip, &track->id});
  // Turns the new-to-old maps around, since one absorbing clip may have many pieces and
  // re-creations.
  std::unordered_map<std::string_view, std::vector<std::string_view>> successors;  // old id -> new ids
  for (const ReviewIdMap* map : {&c.splits, &c.recreated})
    for (const auto& [new_id, old_id] : *map) successors[old_id].push_back(new_id);

  for (const auto& [joined_id, absorber] : c.joins) {
    auto joined = old_clips.find(joined_id);
    if (joined == old_clips.end()) continue;
    const Clip& j = *joined->second.first;
    std::vector<std::string_view> candidates;
    if (auto found = successors.find(absorber); found != successors.end()) candidates = found->second;
    // The absorber counts only when it still exists in the new project and sits on the track of
    // the clip it took in.
    if (auto found = c.new_index.find(absorber);
        found != c.new_index.end() && found->second.track == *joined->second.second)
      candidates.push_back(absorber);
    for (std::string_view candidate : candidates) {
      auto placed = c.new_index.find(candidate);
      if (placed == c.new_index.end()) continue;
      const Clip& k = *placed->second.clip;
      const MediaContent* k_media = k.content.as_media();
      const MediaContent* j_media = j.content.as_media();
      // Media matches only media with the same mediaID; two clips without media are not compared
      // further by content.
      if ((k_media == nullptr) != (j_media == nullptr)) continue;
      if (k_media != nullptr && k_media->mediaID != j_media->mediaID) continue;
      // Skipped explicitly, because a freeze frame inside j's range would pass the overlap test
      // below despite playing no stretch of source.
      if (k.freezeFrame) continue;
      // The ranges must overlap by more than the tolerance. If j played 4 to 6 s, a clip playing 0
      // to 5 s carries some of it, while one playing 0 to 4 s only touches it and is left out.
      if (k.sourceStart < source_end(j) - tolerance && j.sourceStart + tolerance < source_end(k))
        carriers.emplace_back(k.id, j.id);
    }
  }
  // Sorting puts equal pairs side by side for unique and gives the result a fixed order.
  std::sort(carriers.begin(), carriers.end());
  carriers.erase(std::unique(carriers.begin(), carriers.end()), carriers.end());
  return carriers;
}

// Shared by all threads; relaxed order is enough because the count guards no other data.
std::atomic<std::uint64_t> built{0};

}  // namespace

std::uint64_t ReviewDiffCorrespondence::builds() { return built.load(std::memory_order_relaxed); }

ReviewDiffCorrespondence ReviewDiffCorrespondence::create(const Project& old_project, const Project& new_project) {
  built.fetch_add(1, std::memory_order_relaxed);
  ReviewDiffCorrespondence c;
  c.old_index = review_diff::index(old_project);
  c.new_index = review_diff::index(new_project);

  // A join makes an old id disappear, so the search for joins is skipped when all old ids live on.
  const bool vanished = std::any_of(c.old_index.begin(), c.old_index.end(),
                                    [&](const auto& entry) { return !c.new_index.contains(entry.first); });
  if (vanished) {
    ReviewDiffJoins joins = ReviewDiffJoins::create(old_project, new_project, c.old_index, c.new_index);
    c.joins = std::move(joins.joins);
    c.joined_old = std::move(joins.project);
    // Indexed again after the move into c, so the entries describe the joined project that c
    // keeps; the later steps must not see the clips as they were before the join.
    if (c.joined_old) c.old_index = review_diff::index(*c.joined_old);
  }
  const Project& joined_old = c.joined_old ? *c.joined_old : old_project;

  for (const Track* track : old_project.video_and_audio_tracks())
    if (track->rippleMode == RippleMode::cut) c.cut_tracks.insert(track->id);

  c.splits = find_splits(joined_old, new_project, c.old_index, c.new_index);
  // Groups the pieces by old clip, as the time map and the search for re-creations need them.
  for (const auto& [piece, old_id] : c.splits)
    if (auto placed = c.new_index.find(piece); placed != c.new_index.end())
      c.pieces[old_id].push_back(placed->second.clip);

  ReviewTimeMapAndTakeCuts mapped =
      review_diff::time_map_and_take_cuts(joined_old, c.cut_tracks, c.pieces, c.new_index);
  c.time_map = std::move(mapped.time_map);

  // Needs the splits, the pieces and the time map, so it cannot run earlier.
  c.recreated = find_recreated(c);

  c.old_transitions = review_diff::transitions_in(old_project);
  c.new_transitions = review_diff::transitions_in(new_project);
  c.transition_renames = find_transition_renames(c, old_project, new_project);

  // A clip that was made again was not cut away, so its take cut is dropped. The views point into
  // c.recreated, which must not change while this set is in use.
  std::set<std::string_view> recreated_old;
  for (const auto& [new_id, old_id] : c.recreated) recreated_old.insert(old_id);
  for (ReviewDiffTakeCut& cut : mapped.take_cuts)
    if (!recreated_old.contains(cut.clip)) c.take_cuts.push_back(std::move(cut));

  // Comes last because it reads the joins, splits and re-creations together.
  c.carriers = find_carriers(c, old_project);
  return c;
}

}  // namespace corvelin
