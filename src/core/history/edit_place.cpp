/*
 * Works out which stretch of the timeline and which tracks an edit touched. Two projects are first
 * reduced to a list of clip changes; a review comparison then picks the clips and removed
 * stretches that count, and their ranges and track labels are gathered into one place. If that
 * yields no range, the place is derived from the clip changes alone, leaving out clips that merely
 * moved along and narrowing a cut to its point. The installed review comparison is shared by the
 * whole process and held in an atomic. A place can also be read from and written to JSON.
 */
#include "core/history/edit_place.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <set>
#include <unordered_map>
#include <utility>

#include "core/history/place_tolerance.h"
#include "core/history/timeline_clips.h"
#include "core/history/track_labels.h"
#include "core/json/containers.h"
#include "core/json/obj.h"
#include "core/json/obj_out.h"
#include "core/numeric/saturating.h"

namespace corvelin {

namespace {

// Holds a usable function from the start, and the setter replaces null with no_review_places, so
// whoever loads it can call it without a check.
std::atomic<ReviewComparison> installed_review{&no_review_places};

// Labels in the order they were first gathered, each once.
class LabelSet {
 public:
  void add(const std::string& label) {
    // The set only answers whether a label is new; the vector keeps the gathering order that the
    // stable sort later relies on for ties.
    if (seen_.insert(label).second) labels_.push_back(label);
  }

  // The labels in track order; labels with equal keys keep their gathering order.
  std::vector<std::string> sorted() && {
    std::vector<std::pair<EditPlace::OrderKey, std::string>> keyed;
    keyed.reserve(labels_.size());
    // The key is complete before the label is moved: std::move is only a cast, and the move itself
    // happens when the pair is built.
    for (std::string& label : labels_) keyed.emplace_back(EditPlace::order(label), std::move(label));
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> out;
    out.reserve(keyed.size());
    for (auto& [key, label] : keyed) out.push_back(std::move(label));
    return out;
  }

 private:
  std::set<std::string> seen_;
  std::vector<std::string> labels_;
};

// The least start and greatest end of the ranges gathered so far.
class Span {
 public:
  void add(EditPlace::Range range) {
    if (!range_) {
      range_ = range;
      return;
    }
    // Gaps are covered too: 2 s to 3 s and 5 s to 7 s together give 2 s to 7 s.
    range_->start = std::min(range_->start, range.start);
    range_->end = std::max(range_->end, range.end);
  }
  const std::optional<EditPlace::Range>& range() const { return range_; }

 private:
  std::optional<EditPlace::Range> range_;
};

EditPlace::Range ordered(Time a, Time b) { return a <= b ? EditPlace::Range{a, b} : EditPlace::Range{b, a}; }

// How far the material after a clip moved up when its head was trimmed (the clip kept its start, its
// source start moved and its length shrank to match), on the 48 kHz grid; none when the change is not
// such a trim.
std::optional<Time> head_trim(const Clip& before, const Clip& after) {
  if (before.speed != after.speed || after.freezeFrame) return std::nullopt;
  if (!same_place(after.start, before.start)) return std::nullopt;
  const Time source_move = after.sourceStart - before.sourceStart;
  if (!place_differs(source_move)) return std::nullopt;
  const double seconds = static_cast<double>(source_move.flicks) / static_cast<double>(Time::per_second);
  // Source time divided by speed is timeline time: a source start 2 s later at speed 2 moves the
  // material up by 1 s, or 48,000 samples.
  const double samples = ((1.0 / after.speed) * seconds) * 48'000.0;
  const Time moved{saturating_mul(round_half_away<std::int64_t>(samples), Time::per_sample_48k)};
  // The length lost must equal the material trimmed. A 10 s clip at speed 1 with its source start
  // 2 s later and 8 s left gives 8 + 2 - 10 = 0. A slip keeps its 10 s, gives 2 and is rejected.
  // When the head is extended instead, the result is negative.
  const Time mismatch = (after.start - before.start) + after.duration + moved - before.duration;
  if (!same_place(mismatch, Time{})) return std::nullopt;
  return moved;
}

EditPlace place_of(Span span, LabelSet labels) {
  EditPlace place;
  place.tracks = std::move(labels).sorted();
  // Needs at least one range in the span. Both callers see to that: one falls back before calling,
  // the other always has a change to add.
  place.start = span.range()->start;
  place.end = span.range()->end;
  return place;
}

void add_labels(LabelSet& labels, const ClipChange& change) {
  // A clip that changed track touches both tracks, so its old label counts as well.
  labels.add(change.track);
  if (change.wasTrack) labels.add(*change.wasTrack);
}

}  // namespace

ReviewPlaces no_review_places(const Project&, const Project&) { return {}; }

void set_review_comparison(ReviewComparison comparison) {
  installed_review.store(comparison != nullptr ? comparison : &no_review_places);
}

ReviewComparison review_comparison() { return installed_review.load(); }

EditPlace::OrderKey EditPlace::order(std::string_view label) {
  const auto [group, number] = track_label_rank(label);
  // The label text is the last part of the key and settles ties between tracks of equal group and
  // number.
  return {group, number, std::string(label)};
}

std::optional<EditPlace> EditPlace::between(const Project& before, const Project& after) {
  const auto [clips_before, clips_after] = TimelineClips::differing(before, after);
  // The name table is left empty because only content summaries use it, and a place is made from
  // times and tracks.
  const std::vector<ClipChange> changes = clip_changes::between(clips_before, clips_after, {});
  return between_changes(before, after, changes);
}

std::optional<EditPlace> EditPlace::between_changes(const Project& before, const Project& after,
                                                    const std::vector<ClipChange>& changes, ReviewComparison review) {
  // Without clip changes there is no place, and the review comparison is not even called.
  if (changes.empty()) return std::nullopt;
  const ReviewPlaces places = (review != nullptr ? review : &no_review_places)(before, after);

  // Keys and pointers lead into changes, which stays untouched for the whole call.
  std::unordered_map<std::string_view, const ClipChange*> by_id;
  by_id.reserve(changes.size());
  for (const ClipChange& change : changes) by_id.emplace(change.id, &change);  // the first of an id counts

  std::map<std::string, std::string> labels = TrackLabels::of(before);
  // The later label wins for a track in both projects, while a track that is gone keeps its
  // earlier label for the removals below.
  for (auto& [id, label] : TrackLabels::of(after)) labels.insert_or_assign(id, std::move(label));

  Span span;
  LabelSet gathered;
  for (const std::vector<std::string>* ids : {&places.added, &places.changed}) {
    for (const std::string& id : *ids) {
      auto found = by_id.find(id);
      // An id the review names but the clip changes lack is skipped. One named twice does no harm,
      // since adding the same range and labels again alters nothing.
      if (found == by_id.end()) continue;
      span.add(range_of(*found->second));
      add_labels(gathered, *found->second);
    }
  }
  for (const ReviewStretch& removal : places.removals) {
    span.add(ordered(removal.time, removal.time + removal.duration));
    auto label = labels.find(removal.trackID);
    // A track without a label in either project is shown by its id.
    gathered.add(label != labels.end() ? label->second : removal.trackID);
  }
  if (!span.range()) return of(changes);
  return place_of(std::move(span), std::move(gathered));
}

std::optional<EditPlace> EditPlace::of(const std::vector<ClipChange>& changes) {
  if (changes.empty()) return std::nullopt;

  std::vector<const ClipChange*> looked_at;
  looked_at.reserve(changes.size());
  for (const ClipChange& change : changes) {
    // A set shift means the clip did nothing but move along its track. If a clip is deleted and
    // those after it close the gap, only the deleted one marks the place; when every change is
    // such a move, all of them count.
    if (!change.shift) looked_at.push_back(&change);
  }
  if (looked_at.empty()) {
    for (const ClipChange& change : changes) looked_at.push_back(&change);
  }

  // A clip cut in two: the first piece (a changed clip whose end came back to the cut) is the cut head,
  // the rest (an added clip from the cut to the old end, on the same track) the cut tail.
  std::unordered_map<std::string_view, std::vector<std::size_t>> shortened_by_track;
  for (std::size_t i = 0; i < looked_at.size(); ++i) {
    const ClipChange& c = *looked_at[i];
    // Requiring wasEnd here is what allows the matching loop to dereference it.
    if (c.kind == ClipChangeKind::changed && c.wasEnd) shortened_by_track[c.trackID].push_back(i);
  }
  std::vector<bool> cut_head(looked_at.size(), false);
  std::vector<bool> cut_tail(looked_at.size(), false);
  for (std::size_t i = 0; i < looked_at.size(); ++i) {
    const ClipChange& rest = *looked_at[i];
    if (rest.kind != ClipChangeKind::added) continue;
    auto candidates = shortened_by_track.find(rest.trackID);
    if (candidates == shortened_by_track.end()) continue;
    for (std::size_t j : candidates->second) {
      const ClipChange& head = *looked_at[j];
      // For 0 s to 10 s cut at 4 s, the rest ends at the old end, 10 s, and starts at the head's
      // new end, 4 s. This goes by place alone, so unlike the cut phrases it does not match a rest
      // that was moved, nor either new piece of a clip cut twice.
      if (same_place(rest.end, *head.wasEnd) && same_place(head.end, rest.start)) {
        cut_head[j] = true;
        cut_tail[i] = true;
        break;
      }
    }
  }

  Span span;
  LabelSet gathered;
  for (std::size_t i = 0; i < looked_at.size(); ++i) {
    const ClipChange& change = *looked_at[i];
    add_labels(gathered, change);
    if (cut_tail[i]) {
      // The rest shrinks to its start and the head to its end, so a cut at 4 s gives the place 4 s
      // to 4 s and not the full length of both pieces.
      span.add({change.start, change.start});
    } else if (cut_head[i]) {
      span.add({change.end, change.end});
    } else {
      span.add(range_of(change));
    }
  }
  return place_of(std::move(span), std::move(gathered));
}

EditPlace::Range EditPlace::range_of(const ClipChange& change) {
  if (change.before && change.after) {
    // This has to come before the edge comparison: a head trim keeps the start and pulls the end
    // in, so the edges would point at the clip's tail. Trimming 2 s off the head of a clip at 0 s
    // gives 0 s to 2 s.
    if (const std::optional<Time> moved = head_trim(*change.before, *change.after)) {
      return ordered(change.before->start, change.before->start + *moved);
    }
  }
  // Added and removed clips, and clips changed in place, are covered by their own range.
  if (change.kind != ClipChangeKind::changed || !change.wasStart || !change.wasEnd) {
    return {change.start, change.end};
  }
  const Time was_start = *change.wasStart;
  const Time was_end = *change.wasEnd;
  const Range whole{std::min(change.start, was_start), std::max(change.end, was_end)};
  if (change.wasTrack || change.shift) return whole;

  const Time start_move = change.start - was_start;
  // Taken the other way round from start_move, so a whole move cancels out: from 0-5 s to 1-6 s
  // gives +1 and -1. The sum is the length lost, so an end trimmed from 10 s to 4 s gives 0 + 6.
  const Time end_move = was_end - change.end;
  if (same_place(start_move + end_move, Time{})) return whole;  // moved whole along the track

  // Only the edges that moved: a trim of one end is the stretch between its old and new place.
  const bool start_moved = place_differs(start_move);
  const bool end_moved = place_differs(end_move);
  const Range start_edge = ordered(change.start, was_start);
  const Range end_edge = ordered(change.end, was_end);
  if (start_moved && end_moved) {
    // Both edges moved and the length changed: from 0-10 s to 1-8 s the edges cover 0-1 s and 8-10
    // s, which together span 0 s to 10 s.
    return {std::min(start_edge.start, end_edge.start), std::max(start_edge.end, end_edge.end)};
  }
  if (start_moved) return start_edge;
  if (end_moved) return end_edge;
  // Reached when neither edge moved by the tolerance but the two together did, such as 0.3 ms at
  // each end.
  return {change.start, change.end};
}

Result<EditPlace, DecodeError> JsonCodec<EditPlace>::read(const Json& j) {
  Obj o = TRY(Obj::of(j));
  EditPlace place;
  // All three fields are required, and the first that fails ends the read with its error, so a
  // half-filled place is not returned.
  place.tracks = TRY(o.req<std::vector<std::string>>("tracks"));
  place.start = TRY(o.req<Time>("start"));
  place.end = TRY(o.req<Time>("end"));
  return place;
}

Json JsonCodec<EditPlace>::write(const EditPlace& place) {
  return Json::from(ObjOut().put("end", place.end).put("start", place.start).put("tracks", place.tracks));
}

}  // namespace corvelin
