/*
 * Keeps the entries of a review log in step with the project they describe. follow carries them
 * from one revision to the next, prune drops what no longer holds in a revision, and mark_watched
 * drops what the watched ranges cover. Each changes the log in place and returns whether it did,
 * working on copies of entries or removals where it must compare the result with what stood there.
 * The fingerprints in an entry's before map link the steps: follow adds them, and prune compares
 * them with the present ones to tell which changes were undone. The lookup maps point into the
 * projects, which must outlive them.
 */
#include "core/review/review_upkeep.h"

#include <algorithm>
#include <optional>
#include <set>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "core/history/unchanged_timeline.h"
#include "core/model/project.h"
#include "core/review/review_correspondence.h"
#include "core/review/review_diff.h"
#include "core/review/review_fingerprint.h"
#include "core/review/review_readouts.h"

namespace corvelin::review_upkeep {

namespace {

// A removal is a point without length, so a watched range has to reach this far to both sides of
// it: for a removal at 3 s, from 2.75 s to 3.25 s.
constexpr Time removal_margin{Time::per_second / 4};

bool contains(const std::vector<std::string>& ids, std::string_view id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Whether one range holds the span's window: the span narrowed by the tolerance at both ends, or its
// middle point when it is no longer than twice the tolerance.
bool watched_span(ReviewSpan span, const std::vector<TimeRange>& ranges, Time tolerance) {
  const Time length = span.end - span.start;
  ReviewSpan window{span.start + tolerance, span.end - tolerance};
  // Narrowing a short span from both ends would turn it inside out, so its middle stands in. With
  // a tolerance of 1 s, a span from 10 to 14 needs 11 to 13 watched, and one from 10 to 12 only
  // the point 11.
  if (!(length > tolerance + tolerance)) {
    const Time middle = span.start + Time{length.flicks / 2};
    window = {middle, middle};
  }
  // A single range must hold the whole window; two ranges that cover it only between them do not
  // count.
  return std::any_of(ranges.begin(), ranges.end(),
                     [&](const TimeRange& range) { return range.start <= window.start && range.end() >= window.end; });
}

using Wanted = std::unordered_set<std::string_view>;

// clips_and_transitions(project) cut down to the ids in `wanted`: the same answer for each of them, without
// a map of every clip of the project.
ClipsAndTransitions objects_named(const Project& project, const Wanted& wanted) {
  // If an id occurs more than once, the last one in track order wins.
  ClipsAndTransitions objects;
  if (wanted.empty()) return objects;
  for (const Track* track : project.video_and_audio_tracks()) {
    for (const Clip& clip : track->clips)
      if (wanted.contains(clip.id)) objects.clips.insert_or_assign(clip.id, &clip);
    for (const Transition& transition : track->transitions)
      if (wanted.contains(transition.id)) objects.transitions.insert_or_assign(transition.id, &transition);
  }
  return objects;
}

// Every id prune looks up: the entries' clips, transitions, what their removals took away and the ids
// whose earlier fingerprints they keep.
Wanted pruned_ids(const ReviewLog& log) {
  // The set holds views of the log's own strings, so it must be used up before prune replaces or
  // erases entries.
  Wanted ids;
  for (const ReviewEntry& entry : log.entries) {
    for (const std::vector<std::string>* list : {&entry.added, &entry.changed, &entry.transitions})
      ids.insert(list->begin(), list->end());
    for (const ReviewRemoval& removal : entry.removals) ids.insert(removal.from.begin(), removal.from.end());
    for (const auto& [id, fingerprint] : entry.before) ids.insert(id);
  }
  return ids;
}

// Whether every clip of `after` has its id in `before`; a step that left every clip where it was needs no
// look at the ids.
bool no_new_clips(const Project& before, const Project& after) {
  if (clips_and_transitions_unchanged(before, after)) return true;
  // Ids are gathered over all video and audio tracks, so a clip that only moved to another track
  // is not new.
  Wanted ids;
  for (const Track* track : before.video_and_audio_tracks())
    for (const Clip& clip : track->clips) ids.insert(clip.id);
  for (const Track* track : after.video_and_audio_tracks())
    for (const Clip& clip : track->clips)
      if (!ids.contains(clip.id)) return false;
  return true;
}

}  // namespace

bool prune(ReviewLog& log, const Project& project, bool reverted) {
  if (log.entries.empty()) return false;
  // Only the objects the entries name are looked up, so only they are gathered.
  const ReviewFingerprintObjects fingerprints =
      ReviewFingerprintObjects::create(project, objects_named(project, pruned_ids(log)));
  const ClipsAndTransitions& objects = fingerprints.objects;

  bool touched = false;
  // Walking backwards lets an entry be erased without shifting the indexes still to be visited.
  for (std::size_t i = log.entries.size(); i-- > 0;) {
    const ReviewEntry& entry = log.entries[i];
    // An id counts as reverted only if the entry kept an earlier fingerprint for it and the
    // project gives the same one now. Without a kept fingerprint, or without a present one, the
    // change stands.
    const auto is_reverted = [&](const std::string& id) {
      auto before = entry.before.find(id);
      if (before == entry.before.end()) return false;
      const std::optional<std::string> now = fingerprints.fingerprint(id);
      return now && *now == before->second;
    };

    ReviewEntry copy = entry;
    if (reverted) std::erase_if(copy.changed, is_reverted);
    // Built afresh each time, after the reverted ids have left changed. A missing clip stays in
    // added or changed and is only noted here, so the note goes away by itself once the clip is
    // back.
    copy.away.clear();
    for (const std::vector<std::string>* ids : {&copy.added, &copy.changed})
      for (const std::string& id : *ids)
        if (objects.clip(id) == nullptr) copy.away.push_back(id);
    // Unlike clips, transitions that are gone from the project are dropped at once.
    std::erase_if(copy.transitions, [&](const std::string& id) {
      return objects.transition(id) == nullptr || (reverted && is_reverted(id));
    });
    if (reverted) {
      // A removal is undone only when every clip it took away is back as it was. The check for an
      // empty list is needed because all_of is true for one, which would drop removals that name
      // no clips.
      std::erase_if(copy.removals, [&](const ReviewRemoval& removal) {
        return !removal.from.empty() && std::all_of(removal.from.begin(), removal.from.end(), is_reverted);
      });
    }
    // Has to come after the lists above are final: a fingerprint is kept only while changed,
    // transitions or a remaining removal still names its id.
    std::erase_if(copy.before, [&](const auto& kept) {
      const std::string& id = kept.first;
      return !contains(copy.changed, id) && !contains(copy.transitions, id) &&
             std::none_of(copy.removals.begin(), copy.removals.end(),
                          [&](const ReviewRemoval& removal) { return contains(removal.from, id); });
    });

    if (copy.is_empty()) {
      log.entries.erase(log.entries.begin() + static_cast<std::ptrdiff_t>(i));
      touched = true;
    } else if (!(copy == entry)) {
      log.entries[i] = std::move(copy);
      touched = true;
    }
  }
  return touched;
}

bool follow(ReviewLog& log, const Project& before, const Project& after, bool reverted) {
  if (log.entries.empty()) return false;
  // The set owns its strings, so it stays valid while the entries below grow, and std::less<> lets
  // it be searched with views.
  std::set<std::string, std::less<>> referenced;
  for (const ReviewEntry& entry : log.entries)
    for (std::string& id : entry.clip_ids()) referenced.insert(std::move(id));

  // Whether anything needs following is decided on the clips the log names alone; the maps of every clip
  // are made only when it does.
  bool anchors_kept = true;
  bool quiet = true;
  {
    // Anchors are added because a removal may hang on a clip that the log names nowhere else. The
    // views into the log end with this block, before any entry is changed.
    Wanted named(referenced.begin(), referenced.end());
    for (const ReviewEntry& entry : log.entries)
      for (const ReviewRemoval& removal : entry.removals)
        if (removal.anchorClipID) named.insert(*removal.anchorClipID);
    const ClipsAndTransitions after_named = objects_named(after, named);
    for (const ReviewEntry& entry : log.entries)
      for (const ReviewRemoval& removal : entry.removals)
        if (removal.anchorClipID && after_named.clip(*removal.anchorClipID) == nullptr) anchors_kept = false;
    // Quiet means that no logged clip has gone and, on a forward step, that no clip is new. New
    // clips do not matter on a revert, since successors are not added then.
    quiet = std::all_of(referenced.begin(), referenced.end(),
                        [&](std::string_view id) { return after_named.clip(id) != nullptr; });
    if (quiet && !reverted) quiet = no_new_clips(before, after);
  }
  if (quiet && anchors_kept) return false;

  const ClipsAndTransitions after_objects = clips_and_transitions(after);
  const ClipsAndTransitions before_objects = clips_and_transitions(before);
  const auto in_after = [&](std::string_view id) { return after_objects.clip(id) != nullptr; };
  const auto in_before = [&](std::string_view id) { return before_objects.clip(id) != nullptr; };

  const ReviewDiffCorrespondence c = ReviewDiffCorrespondence::create(before, after);
  bool touched = false;

  if (!reverted && !quiet) {
    std::vector<std::pair<std::string_view, std::string_view>> successors;  // (new id, old id)
    for (const ReviewIdMap* map : {&c.splits, &c.recreated})
      for (const auto& [new_id, old_id] : *map)
        if (referenced.contains(old_id)) successors.emplace_back(new_id, old_id);
    // Sorting by new id fixes the order in which ids are appended; for the same new id, splits
    // stay ahead of recreated clips.
    std::stable_sort(successors.begin(), successors.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [new_id, old_id] : successors) {
      for (ReviewEntry& entry : log.entries) {
        for (std::vector<std::string>* ids : {&entry.added, &entry.changed}) {
          // Each list is checked on its own, so a successor joins the list its old clip is in. If
          // changed holds a and a2 was split from it, a2 is added to changed and a stays.
          if (contains(*ids, old_id) && !contains(*ids, new_id)) {
            ids->emplace_back(new_id);
            touched = true;
          }
        }
      }
    }
  }

  std::vector<const std::pair<std::string, std::string>*> carriers;
  // Each pair is (carrier, joined). On a revert, a carrier that did not exist before the step is
  // passed over.
  for (const auto& pair : c.carriers)
    if (referenced.contains(pair.second) && (!reverted || in_before(pair.first))) carriers.push_back(&pair);
  if (!carriers.empty()) {
    // Taken from the project before the step, so that prune can later see the carrier return to
    // that state and drop it from changed.
    const ReviewFingerprintObjects fingerprints = ReviewFingerprintObjects::create(before);
    for (const auto* pair : carriers) {
      const std::string& carrier = pair->first;
      const std::string& joined = pair->second;
      for (ReviewEntry& entry : log.entries) {
        const bool names_joined = contains(entry.added, joined) || contains(entry.changed, joined);
        if (!names_joined || contains(entry.added, carrier) || contains(entry.changed, carrier)) continue;
        entry.changed.push_back(carrier);
        // A fingerprint already kept is older and must stay, as it is the state a revert is
        // measured against.
        if (!entry.before.contains(carrier))
          if (std::optional<std::string> fingerprint = fingerprints.fingerprint(carrier))
            entry.before.emplace(carrier, std::move(*fingerprint));
        touched = true;
      }
    }
  }

  std::optional<ReviewPins> pins;
  for (ReviewEntry& entry : log.entries) {
    for (ReviewRemoval& removal : entry.removals) {
      if (!removal.anchorClipID || in_after(*removal.anchorClipID)) continue;
      // Made at most once, and only when some removal has lost its anchor.
      if (!pins) pins = ReviewPins::create(after);
      ReviewRemoval moved = removal;
      // The place is read in the old project, where the lost anchor still counts, and then mapped
      // to the new timeline. Mapping it as a start puts a place on the border of two segments into
      // the later one.
      moved.time = c.time_map.start(removal_position(removal, before_objects));
      ReviewRemoval pinned = pins->pinned(moved);
      if (!(pinned == removal)) {
        removal = std::move(pinned);
        touched = true;
      }
    }
  }
  return touched;
}

bool mark_watched(ReviewLog& log, const std::vector<TimeRange>& watched, const Project& project, Time tolerance) {
  if (watched.empty() || log.entries.empty()) return false;
  // The checks below ask for one range that holds the whole window, so the watched ranges are
  // united first; otherwise a clip watched in two overlapping goes could fail.
  const std::vector<TimeRange> ranges = TimeRange::union_of(watched);
  const ClipsAndTransitions objects = clips_and_transitions(project);

  bool touched = false;
  for (ReviewEntry& entry : log.entries) {
    ReviewEntry copy = entry;
    std::set<std::string> seen;
    // Clips missing from the project cannot be seen and stay in the log.
    for (const std::string& id : entry.clip_ids()) {
      const Clip* clip = objects.clip(id);
      if (clip != nullptr && watched_span({clip->start, end_of(*clip)}, ranges, tolerance)) seen.insert(id);
    }
    const auto was_seen = [&](const std::string& id) { return seen.contains(id); };
    std::erase_if(copy.added, was_seen);
    std::erase_if(copy.changed, was_seen);
    // A transition that is missing or has no span is kept here; dropping missing ones is left to
    // prune.
    std::erase_if(copy.transitions, [&](const std::string& id) {
      const Transition* transition = objects.transition(id);
      if (transition == nullptr) return false;
      const std::optional<ReviewSpan> span = transition_span(*transition, objects);
      return span && watched_span(*span, ranges, tolerance);
    });
    std::erase_if(copy.removals, [&](const ReviewRemoval& removal) {
      const Time at = removal_position(removal, objects);
      return std::any_of(ranges.begin(), ranges.end(), [&](const TimeRange& range) {
        return range.start <= at - removal_margin && range.end() >= at + removal_margin;
      });
    });
    // Fingerprints of ids dropped here remain in before until prune clears them.
    if (!(copy == entry)) {
      entry = std::move(copy);
      touched = true;
    }
  }
  const std::size_t before = log.entries.size();
  // Emptied entries go after the loop, so that erasing does not disturb the iteration. The size is
  // compared as well because an entry that was already empty does not set touched.
  std::erase_if(log.entries, [](const ReviewEntry& entry) { return entry.is_empty(); });
  return touched || log.entries.size() != before;
}

}  // namespace corvelin::review_upkeep
