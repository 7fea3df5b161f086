/*
 * Edits the clips of one track in place: it moves heads, splits, clears ranges and shifts later
 * clips, then renames or drops the transitions that named them. A head move goes through
 * after_head_move, which brings media, keyframes and fades in line with a length its caller has
 * already set. Splits and range cuts build their later piece with clip_move_head and take its
 * identifier and link group from the EditContext. track_cut_out and track_open_time cut first,
 * then shift, then re-sort, because the shift looks at nothing but a clip's start.
 */
#include "core/editing/track_editing.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <fmt/format.h>

#include "core/numeric/saturating.h"
#include "core/params/keyframes.h"

namespace corvelin {

namespace {

// The media moves on by the timeline move `d`, on the 48 kHz grid; a frozen clip keeps its frame.
void advance_source(Clip& clip, Time d) {
  if (clip.freezeFrame) return;
  // There are 705,600,000 flicks in a second, so one 48 kHz sample is 14,700 flicks. A move of
  // 7,350 flicks at speed 1 gives 0.5 samples, which rounds to 1 and advances the media by 14,700
  // flicks.
  const double samples = static_cast<double>(d.flicks) / 705'600'000.0 * clip.speed * 48'000.0;
  const std::int64_t n = round_half_away<std::int64_t>(samples);
  clip.sourceStart += Time{saturating_mul(n, Time::per_sample_48k)};
}

void clamp_fades(Clip& clip) {
  // Each fade is limited on its own, so two 3 s fades on a clip cut to 2 s both become 2 s. A clip
  // without audio has nothing to clamp.
  if (!clip.audio) return;
  clip.audio->fadeIn = std::min(clip.audio->fadeIn, clip.duration);
  clip.audio->fadeOut = std::min(clip.audio->fadeOut, clip.duration);
}

void prune_keyframes(Clip& clip) {
  if (!clip.keyframes.empty()) clip.keyframes = keyframe_editing::pruned(clip.keyframes, clip.duration);
}

// What a head move by `d` does besides changing start and duration.
void after_head_move(Clip& clip, Time d) {
  // The caller must have set the new duration already, since the clamp and the prune below read
  // it. Keyframe times count from the clip's start, so they shift by -d before pruning: after a 2
  // s head move a keyframe at 3 s sits at 1 s, and is judged there.
  advance_source(clip, d);
  if (!clip.keyframes.empty()) clip.keyframes = keyframe_editing::shifted(clip.keyframes, Time{0} - d);
  clamp_fades(clip);
  prune_keyframes(clip);
}

// Only the outgoing side is renamed. The later piece now owns the clip's end, where a transition
// leaves, while the first piece keeps both the old identifier and the start, where one enters.
void rename_from_clip(Track& track, const std::string& old_id, const std::string& new_id) {
  for (Transition& t : track.transitions)
    if (t.fromClipID == old_id) t.fromClipID = new_id;
}

}  // namespace

void clip_move_head(Clip& clip, Time to) {
  if (to == clip.start) return;
  // The distance is taken before start is overwritten. Taking the same amount off the duration is
  // what keeps the end in place, so `to` has to lie before the end for a length to remain.
  const Time d = to - clip.start;
  clip.start = to;
  clip.duration -= d;
  after_head_move(clip, d);
}

void clip_ripple_head(Clip& clip, Time d) {
  if (d == Time{0}) return;
  clip.duration -= d;
  after_head_move(clip, d);
}

void clip_tidy(Clip& clip) {
  clamp_fades(clip);
  prune_keyframes(clip);
}

std::optional<std::pair<Clip, Clip>> clip_split_at(const Clip& clip, Time at, const std::string& new_id) {
  if (at <= clip.start || at >= end_of(clip)) return std::nullopt;
  // Both pieces are copied from the untouched original, so the second still has the full length,
  // keyframes and media start that clip_move_head works from.
  Clip first = clip;
  first.duration = at - clip.start;
  clamp_fades(first);
  prune_keyframes(first);

  Clip second = clip;
  second.id = new_id;
  clip_move_head(second, at);

  // The fades at the cut are zeroed after the clamping, leaving just those at the outer edges. A 3
  // s clip with 1 s fades cut at 0.5 s keeps a 0.5 s fade-in on the first piece and a 1 s fade-out
  // on the second.
  if (first.audio) first.audio->fadeOut = Time{0};
  if (second.audio) second.audio->fadeIn = Time{0};

  if (auto* text = std::get_if<TextContent>(&first.content.value)) {
    // A preset would otherwise animate the pieces out and in again at the cut.
    text->animationOut = text->preset ? std::optional<std::string>("none") : std::nullopt;
  }
  if (auto* text = std::get_if<TextContent>(&second.content.value)) {
    text->animationIn = text->preset ? std::optional<std::string>("none") : std::nullopt;
  }
  return std::pair<Clip, Clip>{std::move(first), std::move(second)};
}

void track_add(Track& track, Clip clip) {
  // The binary search relies on the clips already being in start order.
  auto at = std::upper_bound(track.clips.begin(), track.clips.end(), clip.start,
                             [](Time start, const Clip& c) { return start < c.start; });
  track.clips.insert(at, std::move(clip));
}

void track_sort_clips(Track& track) {
  auto by_start = [](const Clip& a, const Clip& b) { return a.start < b.start; };
  // Most edits leave the order as it was; a stable sort would still move every clip.
  if (std::is_sorted(track.clips.begin(), track.clips.end(), by_start)) return;
  std::stable_sort(track.clips.begin(), track.clips.end(), by_start);
}

void track_shift_clips(Track& track, Time from, Time by, const IdSet& keep) {
  if (by == Time{0}) return;
  // `by` may be negative. A clip is tested against `from` by the start it had before this call,
  // since it is visited once.
  for (Clip& c : track.clips)
    if (c.start >= from && !keep.contains(c.id)) c.start += by;
  track_sort_clips(track);
}

std::optional<std::string> track_split(Track& track, Time at, EditContext& context) {
  auto it = std::find_if(track.clips.begin(), track.clips.end(),
                         [at](const Clip& c) { return c.start < at && at < end_of(c); });
  if (it == track.clips.end()) return std::nullopt;
  std::string new_id = context.make_id("clip");
  context.split_sources[new_id] = it->id;
  auto pieces = clip_split_at(*it, at, new_id);
  if (!pieces) return std::nullopt;  // unreachable: `at` lies strictly inside
  auto& [first, second] = *pieces;
  // The group depends on the old group and the cut time, so linked clips split at the same time on
  // different tracks end up sharing one new group. It has to be read before the clip is
  // overwritten below.
  if (it->linkGroup) second.linkGroup = context.link_group_after_splitting(*it->linkGroup, at.flicks);
  // This is a copy because the insert below may reallocate the list and leave `it` dangling.
  const std::string old_id = it->id;
  *it = std::move(first);
  track.clips.insert(it + 1, std::move(second));
  rename_from_clip(track, old_id, new_id);
  context.created_ids.push_back(new_id);
  return new_id;
}

// The clip must overlap the range, which track_clear checks beforehand; one lying wholly after it
// would have its head pulled back to the range's end.
ClipRangeCut clip_cut_range(Clip& clip, const TimeRange& range, EditContext& context) {
  const Time rs = range.start;
  const Time re = range.end();
  const bool has_head = clip.start < rs;
  const bool has_tail = end_of(clip) > re;
  // The clip is returned unchanged here, so track_clear can still read its identifier to drop its
  // transitions.
  if (!has_head && !has_tail) return ClipRangeCut{.kept = false, .tail = std::nullopt};
  ClipRangeCut out;
  if (has_tail) {
    // The tail is copied before the head is shortened further down, as it needs the original end,
    // keyframes and media start.
    Clip tail = clip;
    clip_move_head(tail, re);
    // A new identifier is needed only when a head remains to keep the old one. The link group
    // below changes in both cases, because the piece starts at a new cut either way.
    if (has_head) {
      tail.id = context.make_id("clip");
      context.split_sources[tail.id] = clip.id;
      context.created_ids.push_back(tail.id);
      if (tail.audio) tail.audio->fadeIn = Time{0};
    }
    if (clip.linkGroup) tail.linkGroup = context.link_group_after_splitting(*clip.linkGroup, re.flicks);
    if (!has_head) {
      clip = std::move(tail);
      return out;
    }
    out.tail = std::move(tail);
  }
  clip.duration = rs - clip.start;
  clamp_fades(clip);
  prune_keyframes(clip);
  // With no tail the range ran to or past the clip's end, so the fade-out is merely clamped: 3 s
  // on a 4 s clip cut at 2 s becomes 2 s.
  if (out.tail && clip.audio) clip.audio->fadeOut = Time{0};
  return out;
}

void track_clear(Track& track, const TimeRange& range, EditContext& context) {
  if (range.duration <= Time{0}) return;
  const Time rs = range.start;
  const Time re = range.end();
  // Worked in place: only the clips crossing the range change, so a long track is not rebuilt for
  // each range an edit clears.
  std::vector<Clip>& clips = track.clips;
  std::vector<std::size_t> dropped_at;
  IdSet dropped;
  for (std::size_t i = 0; i < clips.size(); ++i) {
    // Clips that just touch the range are left alone.
    if (clips[i].start >= re || end_of(clips[i]) <= rs) continue;
    ClipRangeCut cut = clip_cut_range(clips[i], range, context);
    if (!cut.kept) {
      dropped.insert(clips[i].id);
      dropped_at.push_back(i);
      continue;
    }
    if (cut.tail) {
      // The rename needs both identifiers, so it comes before the tail is moved into the list.
      rename_from_clip(track, clips[i].id, cut.tail->id);
      clips.insert(clips.begin() + static_cast<std::ptrdiff_t>(i) + 1, std::move(*cut.tail));
      // The tail starts at the range's end and needs no visit of its own.
      ++i;
    }
  }
  if (!dropped_at.empty()) {
    // Positions were recorded in increasing order, and a tail is only ever inserted after the clip
    // being looked at, so every recorded position still holds the clip it named.
    std::size_t out = 0;
    std::size_t next = 0;
    // Closes the gaps in one pass. With position 1 dropped out of four, clips 2 and 3 move to 1
    // and 2, and the erase cuts from 3.
    for (std::size_t i = 0; i < clips.size(); ++i) {
      if (next < dropped_at.size() && dropped_at[next] == i) {
        ++next;
        continue;
      }
      // Skipping equal positions avoids moving a clip onto itself, which could empty its strings
      // and vectors.
      if (out != i) clips[out] = std::move(clips[i]);
      ++out;
    }
    clips.erase(clips.begin() + static_cast<std::ptrdiff_t>(out), clips.end());
  }
  // A clip that lost its head now starts at the range's end, and an inserted tail may precede an
  // overlapping clip that starts earlier.
  track_sort_clips(track);
  if (!dropped.empty()) track_remove_transitions_referencing(track, dropped);
}

void track_cut_out(Track& track, const TimeRange& range, EditContext& context) {
  if (range.duration <= Time{0}) return;
  // After clearing, no clip lies across the range's end, so shifting by start alone closes the
  // gap.
  track_clear(track, range, context);
  const Time re = range.end();
  for (Clip& c : track.clips)
    if (c.start >= re) c.start -= range.duration;
  track_sort_clips(track);
}

void track_open_time(Track& track, Time at, Time duration, bool split, EditContext& context) {
  if (duration <= Time{0}) return;
  // The later piece starts exactly at `at`, so the loop below carries it along.
  if (split) track_split(track, at, context);
  for (Clip& c : track.clips)
    if (c.start >= at) c.start += duration;
  track_sort_clips(track);
}

void track_follow_removal(Track& track, const TimeRange& range, EditContext& context) {
  const Time c = range.start;
  const Time b = range.duration;
  if (b <= Time{0}) return;
  const Time removed_end = c + b;
  // With 10 s to 12 s removed, a clip from 11 s to 15 s becomes 10 s to 13 s, while one from 10.5
  // s to 11.5 s has both edges at 10 s and goes.
  auto map = [&](Time x) {
    if (x <= c) return x;
    if (x < removed_end) return c;
    return x - b;
  };
  // Worked in place: clips only move when one before them goes.
  IdSet dropped;
  std::size_t out = 0;
  for (std::size_t i = 0; i < track.clips.size(); ++i) {
    Clip& clip = track.clips[i];
    const Time end = end_of(clip);
    const Time h = map(clip.start);
    const Time m = map(end);
    if (h < m) {
      if (h != clip.start || m != end) {
        clip.start = h;
        clip.duration = m - h;
        // Start and duration are set directly rather than through clip_move_head, which would
        // advance the media.
        clip_tidy(clip);
      }
      if (out != i) track.clips[out] = std::move(clip);
      ++out;
    } else {
      // The note and the identifier are taken now, because a later clip may be moved into this
      // slot.
      note_removed_inside(clip, track, context);
      dropped.insert(clip.id);
    }
  }
  track.clips.erase(track.clips.begin() + static_cast<std::ptrdiff_t>(out), track.clips.end());
  track_sort_clips(track);
  if (!dropped.empty()) track_remove_transitions_referencing(track, dropped);
}

void note_removed_inside(const Clip& clip, const Track& track, EditContext& context) {
  context.warn(fmt::format("Removed {} from {}: it sat entirely inside the deleted time.",
                           clip.name ? *clip.name : clip.id, track.name));
}

void track_remove_transitions_referencing(Track& track, const IdSet& ids) {
  // A side without a clip matches nothing, so a transition at a lone head or tail is judged by its
  // one clip.
  std::erase_if(track.transitions, [&](const Transition& t) {
    return (t.fromClipID && ids.contains(*t.fromClipID)) || (t.toClipID && ids.contains(*t.toClipID));
  });
}

namespace {

enum class TransitionState { holds, clip_gone, apart };

// Each transition's state on the track, in order; empty when every one holds.
std::vector<TransitionState> broken_transitions(const Track& track) {
  if (track.transitions.empty()) return {};
  // The keys and pointers refer into track.clips, which must stay unchanged while the map is in
  // use.
  std::unordered_map<std::string_view, const Clip*> by_id;
  by_id.reserve(track.clips.size());
  // For a repeated identifier the first clip wins, as in the search in transition_window.
  for (const Clip& c : track.clips) by_id.try_emplace(c.id, &c);
  auto find = [&](const std::optional<std::string>& id) -> const Clip* {
    // Callers check that the identifier is present before it is dereferenced here.
    auto it = by_id.find(*id);
    return it == by_id.end() ? nullptr : it->second;
  };
  std::vector<TransitionState> states;
  bool any_broken = false;
  states.reserve(track.transitions.size());
  for (const Transition& t : track.transitions) {
    const Clip* from = t.fromClipID ? find(t.fromClipID) : nullptr;
    const Clip* to = t.toClipID ? find(t.toClipID) : nullptr;
    TransitionState state = TransitionState::holds;
    if ((t.fromClipID && !from) || (t.toClipID && !to))
      state = TransitionState::clip_gone;
    else if (from && to && end_of(*from) != to->start)
      state = TransitionState::apart;
    any_broken = any_broken || state != TransitionState::holds;
    states.push_back(state);
  }
  // An empty result lets callers treat "nothing to repair" and "no transitions" alike.
  if (!any_broken) states.clear();
  return states;
}

}  // namespace

void track_repair_transitions(Track& track, EditContext& context) {
  const std::vector<TransitionState> states = broken_transitions(track);
  if (states.empty()) return;
  std::vector<std::string> notes;
  std::vector<Transition> kept;
  kept.reserve(track.transitions.size());
  for (std::size_t i = 0; i < states.size(); ++i) {
    Transition& t = track.transitions[i];
    if (states[i] == TransitionState::apart)
      notes.push_back(
          fmt::format("Removed a {} transition on {}: its clips no longer meet.", word_of(t.type), track.name));
    // A transition that holds is moved out, so the note above has to read from `t` first.
    if (states[i] == TransitionState::holds) kept.push_back(std::move(t));
  }
  track.transitions = std::move(kept);
  for (std::string& note : notes) context.warn(std::move(note));
}

bool track_transitions_hold(const Track& track) { return broken_transitions(track).empty(); }

std::optional<TimeRange> transition_window(const Transition& transition, const Track& track) {
  Time d = transition.duration;
  if (d <= Time{0}) return std::nullopt;
  auto find = [&](const std::optional<std::string>& id) -> const Clip* {
    if (!id) return nullptr;
    for (const Clip& c : track.clips)
      if (c.id == *id) return &c;
    return nullptr;
  };
  const Clip* from = find(transition.fromClipID);
  const Clip* to = transition.toClipID ? find(transition.toClipID) : nullptr;
  if (from && to) {
    const Time cut = end_of(*from);
    if (cut != to->start) return std::nullopt;
    // The length is not limited by the clips here. Three flicks start 1 before the cut and end 2
    // after it.
    return TimeRange{cut - Time{d.flicks / 2}, d};
  }
  // A transition whose other clip is not found lands here or below and is treated as a lone head
  // or tail.
  if (to) {
    d = std::min(d, to->duration);
    return TimeRange{to->start, d};
  }
  if (!from) return std::nullopt;
  d = std::min(d, from->duration);
  const Time end = end_of(*from);
  return TimeRange{end - d, d};
}

std::optional<Time> transition_middle(const Transition& transition, const Track& track) {
  auto window = transition_window(transition, track);
  if (!window) return std::nullopt;
  // Halving rounds the same way as in transition_window, so for two meeting clips this gives the
  // cut exactly, even for an odd length.
  return window->start + Time{window->duration.flicks / 2};
}

}  // namespace corvelin
