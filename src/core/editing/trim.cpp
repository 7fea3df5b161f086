// Changing where clips begin and end without adding or removing material: the blade cuts clips in two,
// trim moves one edge, roll moves the cut between two clips that meet, slip shows another part of the
// media in the same place, and slide moves a clip between its neighbours, which give and take the
// time. Linked clips go together: trim, slip and slide act on the clip's partners too, roll moves the
// partners' cut, the blade cuts the partners of what it cuts.

#include "core/editing/trim.h"

#include <algorithm>
#include <map>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "core/editing/clip_lookup.h"
#include "core/editing/edit_messages.h"
#include "core/editing/edit_operations.h"
#include "core/editing/track_editing.h"
#include "core/model/track_queries.h"

namespace corvelin::editing {

namespace {

// Both edges are excluded, since a cut there would leave a piece with no length.
bool strictly_contains(const Clip& clip, Time at) { return clip.start < at && at < end_of(clip); }

// The pieces split from each clip in the batch, the other way round from the context's record of
// where each piece came from. Built once per command, so following a clip through its pieces costs
// the pieces it has, not a walk of every split in the batch.
class SplitChains {
 public:
  // Stores views into the strings of the map it is given, so those entries have to outlive this
  // object.
  explicit SplitChains(const std::map<std::string, std::string>& split_sources) {
    for (const auto& [piece, source] : split_sources) children_[source].push_back(piece);
  }

  // The pieces whose chain of sources reaches `id` within the chain length the record can hold, in
  // key order (the order of the record).
  std::vector<std::string_view> descendants(std::string_view id) const {
    static constexpr int kMaxDepth = 10'000;
    std::vector<std::string_view> out;
    // Starting with the clip itself in the set keeps a loop in the record from listing it as its
    // own piece or running on without end.
    std::unordered_set<std::string_view> seen{id};
    std::vector<std::pair<std::string_view, int>> stack{{id, 0}};
    while (!stack.empty()) {
      // Copied out before the pop removes the entry.
      auto [at, depth] = stack.back();
      stack.pop_back();
      if (depth >= kMaxDepth) continue;
      auto it = children_.find(at);
      if (it == children_.end()) continue;
      for (std::string_view child : it->second) {
        if (!seen.insert(child).second) continue;
        out.push_back(child);
        stack.emplace_back(child, depth + 1);
      }
    }
    // The stack visits pieces depth first, so they come out in no useful order until sorted.
    std::sort(out.begin(), out.end());
    return out;
  }

 private:
  std::unordered_map<std::string_view, std::vector<std::string_view>> children_;
};

// Three outcomes: the ID of the piece to cut, an empty value when the time falls on a piece's edge
// and there is nothing to cut, or an error when no piece is left or the time is outside them all.
// With pieces at 0 to 2 s and 2 to 4 s, a cut at 3 s names the second, 2 s gives the empty value
// and 5 s is refused.
Result<std::optional<std::string>, EditError> piece_with(const SplitChains& chains, const ClipIndex& index,
                                                         std::string_view clip_id, Time at) {
  std::vector<const Clip*> existing;
  if (const Clip* c = index.clip(clip_id)) existing.push_back(c);
  // A piece recorded earlier may have been removed since, so those the index doesn't know are
  // passed over.
  for (std::string_view id : chains.descendants(clip_id))
    if (const Clip* c = index.clip(id)) existing.push_back(c);
  if (existing.empty()) return unexpected(EditError::not_found(fmt::format("clip {}", clip_id)));
  // Stable, so pieces with the same start keep the order they were gathered in: the named clip
  // first, then the others by ID.
  std::stable_sort(existing.begin(), existing.end(), [](const Clip* a, const Clip* b) { return a->start < b->start; });
  for (const Clip* c : existing)
    if (strictly_contains(*c, at)) return std::optional<std::string>(c->id);
  // A separate pass, run once no piece contains the time. In a single loop, an edge of one piece
  // could hide another piece that does contain it.
  for (const Clip* c : existing)
    if (c->start == at || end_of(*c) == at) return std::optional<std::string>();
  std::string spans;
  for (const Clip* c : existing) {
    if (!spans.empty()) spans += ", ";
    spans += span_text(*c);
  }
  const std::string where = existing.size() == 1
                                ? fmt::format("runs from {}", spans)
                                : fmt::format("and the pieces cut from it in this batch run from {}", spans);
  return unexpected(EditError::invalid(
      fmt::format("clip {} {}, so there's nothing of it at {} to cut. Blade by trackIDs, or name the clip that's there",
                  clip_id, where, display_text(at))));
}

// The clip a command names with the partners that go with it.
std::vector<std::string> with_partners(const Project& project, const std::string& id, bool include_linked) {
  if (!include_linked) return {id};
  // Callers act just on the IDs returned, so the named clip has to be among them.
  return project.linked_clip_ids(id);
}

// Where a clip named by a command is, and its unlocked track.
struct Found {
  Track* track;
  // A position, not an ID: it goes stale once the track's clips are sorted or one is added or
  // removed. Look the clip up again after that.
  std::size_t index;
  Clip& clip() const { return track->clips[index]; }
};

Result<Found, EditError> find_unlocked(Project& project, std::string_view id) {
  const ItemLocation where = TRY(find_clip(project, id));
  Track& track = *project.at_mut(where.track);
  TRY(require_unlocked(track));
  return Found{&track, where.index};
}

void set_duration(Clip& clip, Time duration) {
  clip.duration = duration;
  clip_tidy(clip);
}

}  // namespace

Result<std::optional<std::string>, EditError> piece(std::string_view clip_id, Time at, const Project& project,
                                                    const EditContext& context) {
  // Builds both lookups for a single question; blade builds them once and asks for each of its
  // clips.
  return piece_with(SplitChains(context.split_sources), ClipIndex(project), clip_id, at);
}

// Works in two steps: first the clips to cut are chosen while the project stands still, then they
// are cut track by track. Named clips come before named tracks, and with neither given the
// targeted tracks are used.
EditResult blade(Project& project, const BladeArgs& args, EditContext& context) {
  const Time at = args.at;
  std::vector<std::string> cuts;
  // Where each listed clip is: cutting never takes a clip off its track, so this holds throughout.
  std::vector<TrackLocation> tracks_of;
  {
    // The index hands out pointers to clips, so it lives in this block and is gone before the
    // first cut changes the tracks.
    const ClipIndex index(project);
    if (args.clipIDs) {
      const SplitChains chains(context.split_sources);
      std::vector<std::string> pieces;
      for (const std::string& id : *args.clipIDs) {
        // A time on a piece's edge adds nothing to the list, while an error for one clip ends the
        // command before anything is cut.
        if (auto found = TRY(piece_with(chains, index, id, at))) pieces.push_back(std::move(*found));
      }
      cuts = TRY(expand_with(index, project, pieces, true));
    } else {
      std::vector<const Track*> tracks;
      if (args.trackIDs) {
        for (const std::string& id : *args.trackIDs)
          tracks.push_back(project.at(TRY(require_track(project, id, false))));
      } else {
        for (const Track* t : project.video_and_audio_tracks())
          if (t->targeted) tracks.push_back(t);
      }
      std::unordered_set<std::string> listed;
      for (const Track* track : tracks) {
        // The start counts and the end doesn't: at 2 s, a clip from 2 to 4 is found and one from 0
        // to 2 isn't. A clip that starts at the cut isn't split itself, but its partners are
        // listed and may reach across the time.
        auto clip = std::find_if(track->clips.begin(), track->clips.end(),
                                 [at](const Clip& c) { return c.start <= at && at < end_of(c); });
        if (clip == track->clips.end()) continue;
        // Partners on several chosen tracks lead to each other, so the set keeps an ID from being
        // listed twice.
        for (std::string& id : index.linked(clip->id))
          if (listed.insert(id).second) cuts.push_back(std::move(id));
      }
    }
    tracks_of.reserve(cuts.size());
    for (const std::string& id : cuts) tracks_of.push_back(index.location(id)->track);
  }

  int made = 0;
  for (std::size_t i = 0; i < cuts.size(); ++i) {
    const std::string& id = cuts[i];
    Track& track = *project.at_mut(tracks_of[i]);
    // Searched by ID each time, since an earlier cut on the same track can shift positions.
    auto clip = std::find_if(track.clips.begin(), track.clips.end(), [&](const Clip& c) { return c.id == id; });
    // Partners are listed whether or not they reach across the cut time. This test comes before
    // the lock check, so a locked track warns just when it had something to cut.
    if (clip == track.clips.end() || !strictly_contains(*clip, at)) continue;
    if (track.locked) {
      context.warn(fmt::format("Didn't cut \"{}\": the track is locked.", track.name));
      // A locked track is skipped with a warning instead of failing the command, so partners on
      // other tracks are still cut.
      continue;
    }
    if (track_split(track, at, context)) ++made;
  }
  if (made == 0) context.warn(fmt::format("Nothing to cut at {}.", display_text(at)));
  return {};
}

// The named clip fixes how far the edge moves, its partners move theirs by the same amount, and
// with ripple the rest of the timeline then follows the named clip's change.
EditResult trim(Project& project, const TrimArgs& args, EditContext& context) {
  const bool at_end = args.edge == ClipEdge::end;
  const bool ripple = args.ripple.value_or(false);
  Time delta;
  Time old_start;
  Time old_duration;
  {
    const ItemLocation where = TRY(find_clip(project, args.clipID));
    const Clip& named = project.at(where.track)->clips[where.index];
    const Time edge = at_end ? end_of(named) : named.start;
    if (args.to == edge) return {};
    // Partners get this difference, not the target time: when the named edge moves back 1 s, a
    // partner ending at 5 s ends at 4 s.
    delta = args.to - edge;
    // Start and duration are copied because the loop below rewrites and sorts the clips, while the
    // ripple at the end needs the old values.
    old_start = named.start;
    old_duration = named.duration;
  }

  // Collects the tracks handled in the loop, for the ripple calls at the end.
  IdSet touched;
  for (const std::string& id : with_partners(project, args.clipID, args.includeLinked.value_or(true))) {
    const Found found = TRY(find_unlocked(project, id));
    // The trim is tried on a copy, which replaces the stored clip once its duration and source
    // have passed.
    Clip clip = found.clip();
    const Time old_end = end_of(clip);
    if (at_end) {
      set_duration(clip, clip.duration + delta);
    } else if (ripple) {
      clip_ripple_head(clip, delta);
    } else {
      if (clip.start + delta < Time{0})
        return unexpected(EditError::invalid(fmt::format("clip {} can't start before 0", id)));
      clip_move_head(clip, clip.start + delta);
    }
    if (clip.duration <= Time{0})
      return unexpected(EditError::invalid(fmt::format("that trim would leave clip {} with no duration", id)));
    TRY(check_source(clip, project));

    Track& track = *found.track;
    const Time new_end = end_of(clip);
    const TimeRange range{clip.start, clip.duration};
    found.clip() = std::move(clip);
    if (ripple) {
      // The shift is the change in the clip's end: from 6 s to 5 s, it is minus 1 s, counted from
      // the old end.
      track_shift_clips(track, old_end, new_end - old_end, IdSet{id});
    } else if (!track_is_free(track, range, IdSet{id})) {
      return unexpected(
          EditError::overlap(fmt::format("trimming clip {} would run into the next clip on \"{}\"", id, track.name)));
    }
    // A moved start can change the order of the clips. The position in found may be stale after
    // this, so the next partner is looked up anew.
    track_sort_clips(track);
    touched.insert(track.id);
  }
  if (!ripple) return {};

  // The rest of the timeline follows the named clip's change.
  const Time old_end = old_start + old_duration;
  const Time zero{0};
  // For a clip from 2 to 6 s: end to 5 removes 1 s from 5, end to 7 opens 1 s at 6, start to 1
  // opens 1 s at 2, and start to 3 removes 1 s from 2.
  if (at_end) {
    if (delta < zero) return ripple_remove(project, old_end + delta, zero - delta, touched, touched, false, context);
    return ripple_open(project, old_end, delta, touched, touched, false, context);
  }
  if (delta < zero) return ripple_open(project, old_start, zero - delta, touched, touched, false, context);
  return ripple_remove(project, old_start, delta, touched, touched, false, context);
}

EditResult roll(Project& project, const RollArgs& args, EditContext&) {
  const ItemLocation left_at = TRY(find_clip(project, args.leftClipID));
  const Track& first_track = *project.at(left_at.track);
  const auto right_index = track_index_of_clip(first_track, args.rightClipID);
  if (!right_index)
    return unexpected(
        EditError::invalid(fmt::format("clips {} and {} aren't on the same track", args.leftClipID, args.rightClipID)));
  const Clip& left = first_track.clips[left_at.index];
  const Clip& right = first_track.clips[*right_index];
  const Time cut = end_of(left);
  if (cut != right.start)
    return unexpected(EditError::invalid(fmt::format("clips {} and {} don't meet", args.leftClipID, args.rightClipID)));
  // Comes after the checks, so clips that don't meet are refused even for a zero roll.
  if (args.delta == Time{0}) return {};

  // Positions are enough here, because roll neither adds, removes nor sorts clips.
  struct Pair {
    TrackLocation track;
    std::size_t left;
    std::size_t right;
  };
  std::vector<Pair> pairs{{left_at.track, left_at.index, *right_index}};
  // Another track joins in when it has a clip of the left one's group ending at the cut and one of
  // the right one's group starting there. With the cut at 4 s, a partner that ends at 3.9 s stays
  // as it is.
  if (left.linkGroup && right.linkGroup) {
    for (const TrackLocation& l : project.track_locations()) {
      if (l == left_at.track) continue;
      const std::vector<Clip>& clips = project.at(l)->clips;
      auto l_it = std::find_if(clips.begin(), clips.end(),
                               [&](const Clip& c) { return c.linkGroup == left.linkGroup && end_of(c) == cut; });
      auto r_it = std::find_if(clips.begin(), clips.end(),
                               [&](const Clip& c) { return c.linkGroup == right.linkGroup && c.start == cut; });
      if (l_it != clips.end() && r_it != clips.end())
        pairs.push_back(
            Pair{l, static_cast<std::size_t>(l_it - clips.begin()), static_cast<std::size_t>(r_it - clips.begin())});
    }
  }

  for (const Pair& pair : pairs) {
    Track& track = *project.at_mut(pair.track);
    TRY(require_unlocked(track));
    Clip l = track.clips[pair.left];
    Clip r = track.clips[pair.right];
    const Time new_cut = end_of(l) + args.delta;
    // Both limits are strict. With clips at 0 to 4 s and 4 to 6 s, a roll of 1 s puts the cut at
    // 5, while 2 s would put it at 6, leave the right clip empty and be refused.
    if (!(l.start < new_cut && new_cut < end_of(r)))
      return unexpected(EditError::invalid(
          fmt::format("rolling by {} would leave a clip with no duration", display_text(args.delta))));
    // The left clip's end and the right clip's start go to the same new cut, so the two still
    // meet.
    set_duration(l, l.duration + args.delta);
    clip_move_head(r, new_cut);
    TRY(check_source(l, project));
    TRY(check_source(r, project));
    // Stored after both clips have passed the source check, so a pair isn't left half rolled.
    track.clips[pair.left] = std::move(l);
    track.clips[pair.right] = std::move(r);
  }
  return {};
}

EditResult slip(Project& project, const SlipArgs& args, EditContext&) {
  if (args.delta == Time{0}) return {};
  // Refuses an unknown ID before its partners are asked for.
  TRY(find_clip(project, args.clipID));
  for (const std::string& id : with_partners(project, args.clipID, args.includeLinked.value_or(true))) {
    const Found found = TRY(find_unlocked(project, id));
    Clip clip = found.clip();
    // Media time, whatever the speed; a freeze frame holds another frame.
    clip.sourceStart += args.delta;
    // Start and duration stay the same, so the media range is what can fail here; no overlap check
    // or sort is needed.
    TRY(check_source(clip, project));
    found.clip() = std::move(clip);
  }
  return {};
}

EditResult slide(Project& project, const SlideArgs& args, EditContext&) {
  if (args.delta == Time{0}) return {};
  TRY(find_clip(project, args.clipID));
  const std::string delta_text = display_text(args.delta);
  // Partners come along in each case; slide has no option to leave them behind.
  for (const std::string& id : project.linked_clip_ids(args.clipID)) {
    const Found found = TRY(find_unlocked(project, id));
    Track& track = *found.track;
    const Clip& clip = found.clip();
    std::optional<std::size_t> previous;
    std::optional<std::size_t> next;
    for (std::size_t i = 0; i < track.clips.size(); ++i) {
      if (i == found.index) continue;
      // A neighbour is a clip that touches exactly. One with a gap between keeps its length, and
      // the overlap check below guards against running into it.
      if (!previous && end_of(track.clips[i]) == clip.start) previous = i;
      if (!next && track.clips[i].start == end_of(clip)) next = i;
    }
    const Time new_start = clip.start + args.delta;
    if (new_start < Time{0}) return unexpected(EditError::invalid(fmt::format("clip {} can't slide before 0", id)));

    if (previous) {
      Clip before = track.clips[*previous];
      // For a clip at 4 to 6 s slid by 1 s, the clip before it, 0 to 4, becomes 0 to 5, and the
      // clip after it, 6 to 9, starts at 7.
      set_duration(before, new_start - before.start);
      // At least one flick has to remain.
      if (before.duration < Time{1})
        return unexpected(
            EditError::invalid(fmt::format("sliding {} by {} would swallow the clip before it", id, delta_text)));
      TRY(check_source(before, project));
      track.clips[*previous] = std::move(before);
    }
    if (next) {
      Clip after = track.clips[*next];
      clip_move_head(after, new_start + clip.duration);
      if (after.duration <= Time{0})
        return unexpected(
            EditError::invalid(fmt::format("sliding {} by {} would swallow the clip after it", id, delta_text)));
      TRY(check_source(after, project));
      track.clips[*next] = std::move(after);
    }
    Clip& moved = found.clip();
    moved.start = new_start;
    // Checked after the neighbours have given way, so the room they gave up counts as free. It
    // catches clips that weren't touching but now lie in the path.
    if (!track_is_free(track, TimeRange{moved.start, moved.duration}, IdSet{id}))
      return unexpected(EditError::overlap(
          fmt::format("sliding clip {} by {} runs into another clip on \"{}\"", id, delta_text, track.name)));
    track_sort_clips(track);
  }
  return {};
}

}  // namespace corvelin::editing
