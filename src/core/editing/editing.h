#pragma once
// The edit operations: every change to a project passes through `Editing::apply`, which runs the one
// operation an edit command names and then keeps the timeline tidy. Operations change the project in
// place and either succeed or refuse with an `EditError`; they do no input or output. A refusal may
// come after part of the change was made, so callers work on a copy (see apply_on_copy.h).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/editing/backdrop_gaps.h"
#include "core/editing/edit_context.h"
#include "core/editing/edit_error.h"
#include "core/editing/edit_messages.h"
#include "core/model/project.h"
#include "core/result.h"

namespace corvelin {

using EditResult = Result<void, EditError>;

namespace Editing {

// ------------------------------------------------------------------------------------------------
// Ripple edits across tracks

// Opens `duration` of time at `at`. Named tracks are opened (the clip across `at` split) whatever
// their ripple mode; when a named track is one of the take's (an existing video or audio track in cut
// mode) the other tracks follow their own ripple mode, then the look tracks and the markers after
// `at` (at `at` too unless `keep_markers_at`). Tracks in `exclude` are left alone; locked tracks stay
// with a note. Refuses a look track among the named ones. Sets the context's `time_opened`.
EditResult ripple_open(Project& project, Time at, Time duration, const IdSet& named, const IdSet& exclude,
                       bool keep_markers_at, EditContext& context);
// Removes the time from `start` for `duration` the same way: named and take tracks are cut, follow
// tracks squeezed, markers mapped into the closed time. With `protect`, refuses when an unnamed cut
// track has a clip in the removed time (changes to tracks visited before stay: work on a copy).
EditResult ripple_remove(Project& project, Time start, Time duration, const IdSet& named, const IdSet& exclude,
                         bool protect, EditContext& context);
// The look tracks' share of a ripple that cuts the take: each Layout and Zoom track not off and not in
// `exclude` opens (or removes) the time by its own mode; a locked one stays with a note; zoom pieces
// made by a cut are marked as continuing the zoom before them. Never fail.
void ripple_look_tracks_opening(Time duration, Time at, const IdSet& exclude, Project& project,
                                EditContext& context);
void ripple_look_tracks_removing(Time start, Time duration, const IdSet& exclude, Project& project,
                                 EditContext& context);

}  // namespace Editing
}  // namespace corvelin
