/*
 * Compares two sets of placed clips by id and turns each difference into a ClipChange. The
 * comparison walks the later set for added and changed clips, then the earlier set for removed
 * ones. A second pass then looks for added clips that are really the remainder of a shortened clip
 * and rewrites the phrases of both. Sorting comes last, because the cut pass works on the list in
 * gathering order. The name table built from the projects' media is a separate step whose result
 * the caller passes in for the content summaries.
 */
#include "core/history/clip_changes.h"

#include <algorithm>
#include <unordered_map>

#include <fmt/format.h>

#include "core/history/place_tolerance.h"
#include "core/history/track_labels.h"

#include "core/json/containers.h"
#include "core/json/obj_out.h"
#include "core/numeric/saturating.h"

namespace corvelin {

namespace {

// Trailing slashes go first; a path made only of slashes is named "/".
std::string_view media_file_name(std::string_view path) {
  if (path.empty()) return path;
  const auto last = path.find_last_not_of('/');
  if (last == std::string_view::npos) return "/";
  // "/clips/" becomes "/clips" here and "clips" below. The result is a view into the caller's
  // string, so it must not outlive it.
  path = path.substr(0, last + 1);
  const auto slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Where a clip's media stops playing: its source start plus the source time it plays, on the 48 kHz
// sample grid (nothing for a freeze frame).
Time source_end(const Clip& clip) {
  if (clip.freezeFrame) return clip.sourceStart;
  // Speed converts timeline time to source time: 4 s at speed 0.5 plays 2 s of source, which is
  // 96,000 samples. The multiplication back to time units saturates, so an extreme length or speed
  // cannot overflow it.
  const double samples = clip.duration.seconds() * clip.speed * 48'000.0;
  return clip.sourceStart + Time{saturating_mul(round_half_away<std::int64_t>(samples), Time::per_sample_48k)};
}

// Null means either that there is no clip or that its content is not media. Otherwise the pointer
// leads into the clip itself and holds only while that clip stays in place.
const std::string* media_of(const std::optional<Clip>& clip) {
  if (!clip) return nullptr;
  const MediaContent* media = clip->content.as_media();
  return media == nullptr ? nullptr : &media->mediaID;
}

// A changed clip that may be the first piece of a cut: it shows the same media before and after, got
// shorter and still starts where it started.
bool may_be_cut_head(const ClipChange& change) {
  if (change.kind != ClipChangeKind::changed) return false;
  const std::string* was = media_of(change.before);
  const std::string* now = media_of(change.after);
  if (was == nullptr || now == nullptr || *was != *now) return false;
  const Clip& b = *change.before;
  const Clip& c = *change.after;
  // The length test is exact while the start has a tolerance, so even a tiny trim makes a
  // candidate; is_rest_of then decides whether an added clip fits it.
  return c.duration < b.duration && same_place(c.start, b.start);
}

// Whether `added` is the rest of the clip of `head` after a cut (head passed may_be_cut_head, and both
// sit on one track and show one media).
bool is_rest_of(const Clip& added, const ClipChange& head) {
  const Clip& b = *head.before;
  const Clip& c = *head.after;
  const Time tolerance{kPlaceToleranceFlicks};
  // The timeline start has only a lower bound, so a rest that was moved later still counts. For a
  // 10 s clip cut at 4 s, a piece with source 4 s to 10 s passes, one starting at source 3 s
  // repeats the head and fails, and one ending at 11 s plays more than the old clip did and fails.
  return added.start >= end_of(c) - tolerance && added.speed == b.speed &&
         added.sourceStart >= source_end(c) - tolerance && source_end(added) <= source_end(b) + tolerance;
}

// Names the added pieces of cut clips, and says in the first piece where it was cut.
void mark_cut_pieces(std::vector<ClipChange>& changes) {
  // Candidate first pieces by track id and media id, in list order.
  std::map<std::pair<std::string_view, std::string_view>, std::vector<std::size_t>> heads;
  for (std::size_t i = 0; i < changes.size(); ++i) {
    // The keys are views into the changes' own strings, so the loop below may rewrite details but
    // must not touch track ids, clips or the vector's size.
    if (may_be_cut_head(changes[i])) heads[{changes[i].trackID, *media_of(changes[i].after)}].push_back(i);
  }
  if (heads.empty()) return;
  for (ClipChange& added : changes) {
    if (added.kind != ClipChangeKind::added) continue;
    const std::string* media = media_of(added.after);
    if (media == nullptr) continue;
    auto found = heads.find({added.trackID, *media});
    if (found == heads.end()) continue;
    // When several heads fit, the first in list order takes the piece.
    for (std::size_t index : found->second) {
      ClipChange& head = changes[index];
      if (!is_rest_of(*added.after, head)) continue;
      added.details = {fmt::format("the rest of {} after a cut", head.id)};
      for (std::string& phrase : head.details) {
        // Once rewritten, the phrase no longer starts with "end ", so a second piece of the same
        // clip leaves it alone and the head keeps naming the first piece found.
        if (phrase.starts_with("end ")) {
          phrase = fmt::format("cut at {}, the rest is {}", display_text(head.end), added.id);
        }
      }
      break;
    }
  }
}

}  // namespace

ClipChange ClipChange::of(ClipChangeKind kind, std::string id, const PlacedClip& placed, std::string content) {
  ClipChange c;
  c.id = std::move(id);
  c.kind = kind;
  c.track = placed.track;
  c.trackID = placed.trackID;
  c.start = placed.clip.start;
  c.end = end_of(placed.clip);
  c.content = std::move(content);
  return c;
}

Json to_json(const ClipChange& c) {
  return Json::from(ObjOut()
                        .put("id", c.id)
                        .put("kind", c.kind)
                        .put("track", c.track)
                        .put("trackID", c.trackID)
                        .put("start", c.start)
                        .put("end", c.end)
                        .put("content", c.content)
                        .put_opt("wasTrack", c.wasTrack)
                        .put_opt("wasStart", c.wasStart)
                        .put_opt("wasEnd", c.wasEnd)
                        .put("details", c.details)
                        .put_opt("shift", c.shift)
                        .put_opt("before", c.before)
                        .put_opt("after", c.after));
}

bool clip_changes::same(const Clip& a, const Clip& b) {
  if (a == b) return true;
  if (!same_place(a.start, b.start) || !same_place(a.duration, b.duration) ||
      !same_place(a.sourceStart, b.sourceStart)) {
    return false;
  }
  // Copying the three tolerated times over lets the full comparison judge everything else, so this
  // function needs no list of the other fields.
  Clip placed = b;
  placed.start = a.start;
  placed.duration = a.duration;
  placed.sourceStart = a.sourceStart;
  return placed == a;
}

std::vector<ClipChange> clip_changes::between(const TimelineClips& before, const TimelineClips& after,
                                              const std::map<std::string, std::string>& names) {
  std::vector<ClipChange> changes;
  for (const auto& [id, later] : after.clips()) {
    const PlacedClip* earlier = before.get(id);
    if (earlier == nullptr) {
      ClipChange change = ClipChange::of(ClipChangeKind::added, id, later, content(later.clip, names));
      change.after = later.clip;
      changes.push_back(std::move(change));
      continue;
    }
    // Tracks are compared by id, so a new label on the same track is not a change.
    if (earlier->trackID == later.trackID && same(earlier->clip, later.clip)) continue;
    ClipChange change = ClipChange::of(ClipChangeKind::changed, id, later, content(later.clip, names));
    change.before = earlier->clip;
    change.after = later.clip;
    const Time was_end = end_of(earlier->clip);
    if (earlier->trackID != later.trackID) {
      // A track move records the old place even when the times are equal; wasTrack holds the old
      // label, not the id.
      change.wasTrack = earlier->track;
      change.wasStart = earlier->clip.start;
      change.wasEnd = was_end;
    } else if (!same_place(earlier->clip.start, later.clip.start) || !same_place(was_end, change.end)) {
      // Both edges are stored even if only one moved, because EditPlace::range_of needs the pair.
      // A slip moves neither edge and leaves both unset.
      change.wasStart = earlier->clip.start;
      change.wasEnd = was_end;
    }
    ChangeDescription description = describe(*earlier, later, names);
    change.details = std::move(description.details);
    change.shift = description.shift;
    changes.push_back(std::move(change));
  }
  for (const auto& [id, earlier] : before.clips()) {
    if (after.get(id) != nullptr) continue;
    ClipChange change = ClipChange::of(ClipChangeKind::removed, id, earlier, content(earlier.clip, names));
    change.before = earlier.clip;
    changes.push_back(std::move(change));
  }

  mark_cut_pieces(changes);

  if (changes.size() < 2) return changes;
  // The track rank is worked out once per change here instead of in every comparison.
  struct Key {
    Time start;
    std::pair<int, std::int64_t> track;
    std::size_t index;
  };
  std::vector<Key> keys;
  keys.reserve(changes.size());
  for (std::size_t i = 0; i < changes.size(); ++i) {
    keys.push_back({changes[i].start, track_label_rank(changes[i].track), i});
  }
  std::stable_sort(keys.begin(), keys.end(), [&](const Key& x, const Key& y) {
    // Starts are compared exactly: closeness within a tolerance is not transitive and could not
    // give the sort a consistent order.
    if (x.start != y.start) return x.start < y.start;
    if (x.track != y.track) return x.track < y.track;
    return changes[x.index].id < changes[y.index].id;
  });
  std::vector<ClipChange> sorted;
  sorted.reserve(changes.size());
  // The comparator reads ids out of changes, so the entries may be moved only after the sort is
  // done.
  for (const Key& k : keys) sorted.push_back(std::move(changes[k.index]));
  return sorted;
}

std::map<std::string, std::string> clip_changes::media_names(const std::vector<const Project*>& projects) {
  std::map<std::string, std::string> names;
  for (const Project* project : projects) {
    if (project == nullptr) continue;
    std::unordered_map<std::string_view, std::size_t> counts;
    // All file names of a project are counted before the first is assigned, so both owners of a
    // repeated name get their full path. The counts start afresh for each project.
    for (const MediaItem& item : project->media) ++counts[media_file_name(item.path)];
    for (const MediaItem& item : project->media) {
      if (names.contains(item.id)) continue;
      const std::string_view file = media_file_name(item.path);
      names.emplace(item.id, counts[file] > 1 ? item.path : std::string(file));
    }
  }
  return names;
}

}  // namespace corvelin
