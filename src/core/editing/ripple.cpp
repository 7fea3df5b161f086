// Ripple edits across the project's tracks: what opening or removing a stretch of time does to every
// video and audio track, to the look tracks and to the markers. The callers name the tracks the edit
// is made on; the tracks' ripple modes decide what the others do.

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "core/editing/edit_operations.h"
#include "core/editing/track_editing.h"
#include "core/model/track_queries.h"

namespace corvelin::editing {

namespace {

enum class Action { none, cut, follow };

// Only an edit made on one of the take's own tracks (an existing video or audio track in cut mode)
// moves the tracks it does not name, the look tracks and the markers.
bool involves_take(const Project& project, const IdSet& named) {
  for (const TrackList* list : {&project.videoTracks, &project.audioTracks})
    for (const Track& t : *list)
      if (t.rippleMode == RippleMode::cut && named.contains(t.id)) return true;
  return false;
}

Action action_for(const Track& track, const IdSet& named, const IdSet& exclude, bool take) {
  if (exclude.contains(track.id)) return Action::none;
  if (named.contains(track.id)) return Action::cut;
  if (!take) return Action::none;
  switch (track.rippleMode) {
    case RippleMode::cut: return Action::cut;
    case RippleMode::follow: return Action::follow;
    case RippleMode::off: return Action::none;
  }
  return Action::none;
}

Result<void, EditError> refuse_named_look_track(const Project& project, const IdSet& named) {
  for (const Track& t : project.lookTracks) {
    if (named.contains(t.id))
      return unexpected(EditError::invalid(fmt::format(
          "\"{}\" follows the take's ripple edits but doesn't make one: change a region with setLayoutRegion, or "
          "ripple the take's tracks",
          t.name)));
  }
  return {};
}

void note_locked(const Track& track, EditContext& context) {
  context.warn(fmt::format("Locked track \"{}\" didn't move with the edit.", track.name));
}

// A locked track stays; it says so when the ripple would have reached one of its clips.
bool skip_locked(const Track& track, Time from, EditContext& context) {
  if (!track.locked) return false;
  const bool reached =
      std::any_of(track.clips.begin(), track.clips.end(), [&](const Clip& c) { return from < end_of(c); });
  if (reached) note_locked(track, context);
  return true;
}

// Where a time lands once `ranges` (increasing, apart) are removed: inside one, at its start; after
// it, earlier by its length and the lengths of every range before it.
class RemovedTime {
 public:
  explicit RemovedTime(std::span<const TimeRange> ranges) : ranges_(ranges) {
    removed_before_.reserve(ranges.size() + 1);
    removed_before_.push_back(Time{0});
    for (const TimeRange& r : ranges) removed_before_.push_back(removed_before_.back() + r.duration);
  }

  Time operator()(Time x) const {
    const auto next =
        std::upper_bound(ranges_.begin(), ranges_.end(), x, [](Time t, const TimeRange& r) { return t < r.end(); });
    const auto j = static_cast<std::size_t>(next - ranges_.begin());
    if (j < ranges_.size() && ranges_[j].start < x) return ranges_[j].start - removed_before_[j];
    return x - removed_before_[j];
  }

 private:
  std::span<const TimeRange> ranges_;
  std::vector<Time> removed_before_;
};

// One track's share of removing many ranges, the latest first, making the identifiers and notes the
// single removals would make in the same order. A track whose clips are in order and apart (what a
// valid project holds) is walked once: its clips keep the times they had before the removals, and at
// the end every clip moves once and the new pieces join the list. Any other track takes the single
// removals one by one.
class TrackRemovals {
 public:
  TrackRemovals(Track& track, bool cut, bool look)
      : track_(track), cut_(cut), look_(look), live_(track.clips.size()), gone_at_(track.clips.size(), false) {
    const std::vector<Clip>& clips = track.clips;
    for (std::size_t i = 0; i < clips.size(); ++i) {
      if (clips[i].duration <= Time{0} || (i > 0 && end_of(clips[i - 1]) > clips[i].start)) walk_ = false;
      reach_ = std::max(reach_, end_of(clips[i]));
    }
  }

  // `ranges_left` counts this range and the earlier ones still to come.
  void remove(const TimeRange& range, std::size_t ranges_left, EditContext& context) {
    if (track_.locked) {
      if (range.start < reach_) note_locked(track_, context);
      return;
    }
    if (!walk_) {
      if (look_) {
        ripple_look_track_removing(track_, range, context);
        return;
      }
      if (cut_) {
        track_cut_out(track_, range, context);
      } else {
        track_follow_removal(track_, range, context);
      }
      track_repair_transitions(track_, context);
      return;
    }
    // Clips [0, live_) may still be reached by this range or an earlier one; the rest are done.
    std::vector<Clip>& clips = track_.clips;
    while (live_ > 0 && clips[live_ - 1].start >= range.end()) --live_;
    std::size_t first = live_;
    while (first > 0 && end_of(clips[first - 1]) > range.start) --first;
    // Clips first..live_ cross the range; at most the first keeps a part before it.
    for (std::size_t i = first; i < live_; ++i) {
      Clip& clip = clips[i];
      if (cut_) {
        ClipRangeCut piece = clip_cut_range(clip, range, context);
        if (!piece.kept) {
          removed(i);
          continue;
        }
        if (piece.tail) {
          first_change_.try_emplace(clip.id, piece.tail->id);
          if (look_ && track_.kind == TrackKind::zoom)
            if (auto* zoom = std::get_if<ZoomRegion>(&piece.tail->content.value)) zoom->continues = true;
          // At most one piece per range: the clips are apart.
          if (tails_.empty()) tails_.reserve(ranges_left);
          tails_.emplace_back(i, std::move(*piece.tail));
        }
      } else if (clip.start >= range.start && end_of(clip) <= range.end()) {
        note_removed_inside(clip, track_, context);
        removed(i);
      }
    }
    live_ = first < live_ && clips[first].start < range.start && !gone_at_[first] ? first + 1 : first;
  }

  void finish(const RemovedTime& removed) {
    if (track_.locked || !walk_) return;
    std::vector<Clip>& clips = track_.clips;
    if (!tails_.empty() || gone_ > 0) join_pieces();
    for (Clip& clip : clips) {
      if (cut_) {
        clip.start = removed(clip.start);
        continue;
      }
      const Time end = end_of(clip);
      const Time start = removed(clip.start);
      const Time new_end = removed(end);
      if (start == clip.start && new_end == end) continue;
      clip.start = start;
      clip.duration = new_end - start;
      clip_tidy(clip);
    }
    if (first_change_.empty() || track_.transitions.empty()) return;
    // A transition leaves from the piece after the first cut through its clip, and goes when a clip
    // it names went first.
    std::vector<Transition> kept;
    kept.reserve(track_.transitions.size());
    for (Transition& t : track_.transitions) {
      if (t.toClipID && gone_ids_.contains(*t.toClipID)) continue;
      if (t.fromClipID) {
        if (auto it = first_change_.find(*t.fromClipID); it != first_change_.end()) {
          if (!it->second) continue;
          t.fromClipID = it->second;
        }
      }
      kept.push_back(std::move(t));
    }
    track_.transitions = std::move(kept);
  }

 private:
  struct Tail {
    std::size_t after;  // the clip it was cut from
    Clip clip;
  };

  // Drops the removed clips and puts each new piece after the clip it was cut from: every clip moves
  // once, into a list made at its final size (growing the old list in place would move the clips twice
  // and build empty ones first).
  void join_pieces() {
    std::vector<Clip>& clips = track_.clips;
    if (tails_.empty()) {
      std::size_t kept = 0;
      for (std::size_t i = 0; i < clips.size(); ++i)
        if (!gone_at_[i]) {
          if (kept != i) clips[kept] = std::move(clips[i]);
          ++kept;
        }
      clips.erase(clips.begin() + static_cast<std::ptrdiff_t>(kept), clips.end());
      return;
    }
    std::vector<Clip> joined;
    joined.reserve(clips.size() - gone_ + tails_.size());
    // Tails were made latest first: the last one made is the earliest.
    std::size_t next = tails_.size();
    for (std::size_t i = 0; i < clips.size(); ++i) {
      if (!gone_at_[i]) joined.push_back(std::move(clips[i]));
      for (; next > 0 && tails_[next - 1].after == i; --next) joined.push_back(std::move(tails_[next - 1].clip));
    }
    clips = std::move(joined);
  }

  void removed(std::size_t i) {
    const std::string& id = track_.clips[i].id;
    first_change_.try_emplace(id, std::nullopt);
    gone_ids_.insert(id);
    gone_at_[i] = true;
    ++gone_;
  }

  Track& track_;
  bool cut_;
  bool look_;
  bool walk_ = true;
  Time reach_{std::numeric_limits<std::int64_t>::min()};
  std::size_t live_;
  std::vector<bool> gone_at_;
  std::size_t gone_ = 0;
  std::vector<Tail> tails_;  // in the order they were made
  // Per clip, what happened to it first: cut with a new piece after it (that piece's ID) or removed.
  std::unordered_map<std::string, std::optional<std::string>> first_change_;
  std::unordered_set<std::string> gone_ids_;
};

}  // namespace

Result<void, EditError> ripple_open(Project& project, Time at, Time duration, const IdSet& named, const IdSet& exclude,
                                    bool keep_markers_at, EditContext& context) {
  if (duration <= Time{0}) return {};
  TRY(refuse_named_look_track(project, named));
  context.time_opened = true;
  const bool take = involves_take(project, named);
  for (TrackList* list : {&project.videoTracks, &project.audioTracks}) {
    for (std::size_t i = 0; i < list->size(); ++i) {
      const Track& seen = std::as_const(*list)[i];
      const Action action = action_for(seen, named, exclude, take);
      if (action == Action::none || skip_locked(seen, at, context)) continue;
      Track& track = (*list)[i];
      track_open_time(track, at, duration, action == Action::cut, context);
      track_repair_transitions(track, context);
    }
  }
  if (take) {
    ripple_look_tracks_opening(duration, at, exclude, project, context);
    for (Marker& m : project.markers)
      if (m.time > at || (m.time == at && !keep_markers_at)) m.time += duration;
  }
  return {};
}

Result<void, EditError> ripple_remove(Project& project, Time start, Time duration, const IdSet& named,
                                      const IdSet& exclude, bool protect, EditContext& context) {
  if (duration <= Time{0}) return {};
  TRY(refuse_named_look_track(project, named));
  const TimeRange range{start, duration};
  const bool take = involves_take(project, named);
  for (TrackList* list : {&project.videoTracks, &project.audioTracks}) {
    for (std::size_t i = 0; i < list->size(); ++i) {
      const Track& seen = std::as_const(*list)[i];
      const Action action = action_for(seen, named, exclude, take);
      if (action == Action::none) continue;
      // Closing a gap must not cut the take's other tracks: checked before the lock is looked at.
      if (protect && action == Action::cut && !named.contains(seen.id) &&
          !track_clips_intersecting(seen, range).empty()) {
        return unexpected(
            EditError::invalid(fmt::format("\"{}\" has clips between {} and {}, so closing this gap would cut them",
                                           seen.name, display_text(start), display_text(range.end()))));
      }
      if (skip_locked(seen, start, context)) continue;
      Track& track = (*list)[i];
      if (action == Action::cut) {
        track_cut_out(track, range, context);
      } else {
        track_follow_removal(track, range, context);
      }
      track_repair_transitions(track, context);
    }
  }
  if (take) {
    ripple_look_tracks_removing(start, duration, exclude, project, context);
    const Time removed_end = range.end();
    auto map = [&](Time x) {
      if (x <= start) return x;
      if (x < removed_end) return start;
      return x - duration;
    };
    for (Marker& m : project.markers) {
      const Time from = map(m.time);
      const Time to = map(m.time + m.duration);
      m.time = from;
      m.duration = to - from;
    }
    std::stable_sort(project.markers.begin(), project.markers.end(),
                     [](const Marker& a, const Marker& b) { return a.time < b.time; });
  }
  return {};
}

EditResult ripple_remove_ranges(Project& project, std::span<const TimeRange> ranges, const IdSet& named,
                                EditContext& context) {
  if (ranges.empty()) return {};
  // The latest range on its own: besides its cut, this drops the transitions that did not hold before
  // the edit; after it, no removal breaks a transition, so the walk need not check them per range.
  const TimeRange& latest = ranges.back();
  TRY(ripple_remove(project, latest.start, latest.duration, named, IdSet{}, false, context));
  const std::span<const TimeRange> rest = ranges.first(ranges.size() - 1);
  if (rest.empty()) return {};

  const bool take = involves_take(project, named);
  std::vector<TrackRemovals> tracks;
  for (TrackList* list : {&project.videoTracks, &project.audioTracks}) {
    for (std::size_t i = 0; i < list->size(); ++i) {
      const Action action = action_for(std::as_const(*list)[i], named, IdSet{}, take);
      if (action != Action::none) tracks.emplace_back((*list)[i], action == Action::cut, false);
    }
  }
  if (take) {
    for (std::size_t i = 0; i < project.lookTracks.size(); ++i)
      if (const RippleMode mode = std::as_const(project.lookTracks)[i].rippleMode; mode != RippleMode::off)
        tracks.emplace_back(project.lookTracks[i], mode == RippleMode::cut, true);
  }
  for (std::size_t k = rest.size(); k-- > 0;)
    for (TrackRemovals& track : tracks) track.remove(rest[k], k + 1, context);

  const RemovedTime removed(rest);
  for (TrackRemovals& track : tracks) track.finish(removed);
  // Markers were put in order by the latest range's removal, and a removal never reorders them.
  if (take) {
    for (Marker& m : project.markers) {
      const Time end = removed(m.time + m.duration);
      m.time = removed(m.time);
      m.duration = end - m.time;
    }
  }
  return {};
}

}  // namespace corvelin::editing
