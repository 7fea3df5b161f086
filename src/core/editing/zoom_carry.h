#pragma once
// Zoom regions belong to moments of a take: the push-in that shows a click belongs to the click. When
// an edit moves camera or screen clips along the timeline, or changes such a clip's speed, the regions
// of the Zoom tracks over those moments go with them. (Ripples that open or remove time carry the look
// tracks by their own rules, in look_track_ripple.cpp.) None of these fails: a locked Zoom track stays
// where it is, with a note.

#include <vector>

#include "core/editing/edit_context.h"
#include "core/model/project.h"
#include "core/time/time.h"
#include "core/time/time_range.h"

namespace corvelin::editing {

// A stretch of the timeline, as it was before an edit, that the edit moved by `shift`.
struct MovedSpan {
  TimeRange range;
  Time shift;

  friend bool operator==(const MovedSpan&, const MovedSpan&) = default;
};

// Whether zooms follow the clip when it moves or changes speed: it shows camera or screen footage.
bool carries_zooms(const Clip& clip, const Project& project);

// The identifiers of the project's Zoom tracks (look tracks of kind zoom).
IdSet zoom_tracks_carried(const Project& project);

// Moves the zoom regions lying over the moved spans by the same shifts. Spans that touch or overlap
// and share a shift are treated as one. A region wholly inside a span moves whole and keeps its
// identifier; the part of a region inside a span moves as a new region (a new "clip" identifier, in
// the created IDs) and the part outside stays. What the moved parts land on is cleared, parts that
// would start before 0 are dropped, and a region chained onto the one before it stays chained only
// while a region still ends where it starts.
void carry_zooms_moving(const std::vector<MovedSpan>& moves, Project& project, EditContext& context);

// Re-times the zoom regions over a clip whose length went from `old_duration` to `new_duration` at
// `start` by a speed change: times inside the clip's old span scale with it (on the 48 kHz grid),
// later times move by the change when `ripple`, else stay. A region left with no length, or wholly
// covered by the region before it, is removed with a note; one partly covered starts where the
// earlier one ends.
void carry_zooms_speed_of(Time start, Time old_duration, Time new_duration, bool ripple, Project& project,
                          EditContext& context);

}  // namespace corvelin::editing
