#pragma once
// The primitives every edit uses to change a track: the only code that moves, cuts or splits clips.
// They keep a track's clips in start order (every re-sort is stable), cut clips at a time or out of a
// range, open or close time, keep a clip's media in step when its head moves, give split pieces their
// new identifiers and link groups, and drop the transitions an edit breaks, with the notes that say so.
//
// Two rules hold throughout:
// - Source advance: when a clip's head moves by d, a clip that is not a freeze frame starts its media
//   round(d in seconds x speed x 48,000) samples later (halves away from zero), so the media start
//   stays on the 48 kHz grid.
// - Fade clamp: a clip's fades are never longer than the clip.
//
// None of them fails: a range of no length, a time outside every clip, a transition naming a clip that
// is not there make them do nothing (or drop what cannot be kept). They are free functions named after
// the record they act on.

#include <optional>
#include <string>
#include <utility>

#include "core/editing/edit_context.h"
#include "core/model/clip.h"
#include "core/model/track.h"
#include "core/model/transition.h"
#include "core/time/time.h"
#include "core/time/time_range.h"

namespace corvelin {

// --- One clip

// Moves the start to `to` keeping the end: the media advances by the move, keyframes keep their place
// on the timeline, fades are clamped and keyframes pruned to the new length.
void clip_move_head(Clip& clip, Time to);
// Takes `d` off the head without moving the start (the media advances by d, keyframes shift by -d);
// a negative d lengthens the head. The caller moves the later clips.
void clip_ripple_head(Clip& clip, Time d);
// Fades clamped and keyframes pruned to the current length.
void clip_tidy(Clip& clip);
// The two pieces of a clip cut at `at`, the second under `new_id`; none unless start < at < end. The
// first piece loses its fade-out and the second its fade-in; a titled text with a preset gets "none"
// as the first piece's exit and the second piece's entrance animation.
std::optional<std::pair<Clip, Clip>> clip_split_at(const Clip& clip, Time at, const std::string& new_id);

// What clearing a range leaves of one clip that crosses it. `clip` keeps its identifier and becomes
// the part before the range (its head) or, when it starts inside the range, the part after it; a
// clip across the whole range also leaves `tail`, the part after it under a new "clip" identifier
// (recorded in the context's created IDs and split sources). Not kept when the range covers it.
// Later pieces join the link group made for splits of the clip's group at the range's end; the head
// loses its fade-out and a new tail its fade-in. Transitions are the caller's business.
struct ClipRangeCut {
  bool kept = true;
  std::optional<Clip> tail;
};
ClipRangeCut clip_cut_range(Clip& clip, const TimeRange& range, EditContext& context);

// --- One track

// Inserts the clip after every clip that starts at or before it.
void track_add(Track& track, Clip clip);
// Stable sort of the clips by start.
void track_sort_clips(Track& track);
// Moves every clip starting at or after `from`, except those in `keep`, by `by` (start only).
void track_shift_clips(Track& track, Time from, Time by, const IdSet& keep);
// Splits the first clip (in list order) that strictly contains `at`; the later piece gets a new "clip"
// identifier (recorded in the context's created IDs and split sources) and the link group made for
// splits of its group at `at`; transitions leaving the clip now leave from the later piece. The new
// identifier, or none when no clip contains `at`.
std::optional<std::string> track_split(Track& track, Time at, EditContext& context);
// Empties the range: clips inside it go (with the transitions naming them), clips across its edges are
// cut there. A clip spanning the whole range leaves a head under its own identifier and a tail under a
// new one. Leaves no notes.
void track_clear(Track& track, const TimeRange& range, EditContext& context);
// Clears the range and closes it up: clips after it move earlier by its length.
void track_cut_out(Track& track, const TimeRange& range, EditContext& context);
// Opens `duration` of time at `at`: clips starting at or after it move later. With `split` the clip
// across `at` is cut first; without, it stays and covers the opened time.
void track_open_time(Track& track, Time at, Time duration, bool split, EditContext& context);
// Squeezes the track as if the range's time were removed, without cutting media: every clip edge
// inside the range goes to its start, later edges move earlier. A clip left with no length is removed
// with a note.
void track_follow_removal(Track& track, const TimeRange& range, EditContext& context);
// The note that a squeeze removed `clip`, which lay inside the removed time.
void note_removed_inside(const Clip& clip, const Track& track, EditContext& context);
// Drops the transitions whose from- or to-clip is one of `ids`.
void track_remove_transitions_referencing(Track& track, const IdSet& ids);
// Drops transitions naming a clip that is not on the track (silently) and transitions whose two clips
// no longer meet (with a note).
void track_repair_transitions(Track& track, EditContext& context);
// Whether track_repair_transitions would leave the track as it is.
bool track_transitions_hold(const Track& track);

// --- Transitions on a track

// The stretch of the timeline a transition covers on `track`: at a clip's head or tail it is at most
// that clip long; between two meeting clips it straddles the cut (the odd flick after it), at its full
// length. None when it has no length, its clips are not there, or its two clips do not meet.
std::optional<TimeRange> transition_window(const Transition& transition, const Track& track);
// The middle of that window (the cut, between two meeting clips).
std::optional<Time> transition_middle(const Transition& transition, const Track& track);

}  // namespace corvelin
