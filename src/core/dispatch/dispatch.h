#pragma once
// The edit dispatcher: the one entry to the edit operations of the editing, joins and graphics folders.

#include "core/commands/edit_command.h"
#include "core/editing/edit_context.h"
#include "core/editing/edit_operations.h"
#include "core/model/project.h"

namespace corvelin::editing {

// Runs one command: resolves its track names, takes the snapshots the bookkeeping needs, runs the
// command's operation and, only when it succeeds, closes sub-millisecond overlaps on every track,
// reviews full-length backdrops, puts tied transition sounds back with their transitions and drops
// link groups left with one clip. A failure is returned as the operation gave it, with no after-step
// run and nothing undone. Re-entrant: it keeps no state of its own between calls.
EditResult apply(const EditCommand& command, Project& project, EditContext& context);

// The steps of `apply` that look into a command; every choice among the commands is made in the
// dispatcher's one source file, so no other file instantiates the command variant's visits.

// A copy of the command with each track reference that names exactly one track (ignoring case) by its
// name turned into that track's identifier; identifiers and unknown names stay as given. Fails when a
// name is shared by several tracks.
Result<EditCommand, EditError> resolving_track_names(const EditCommand& command, const Project& project);
// The clip identifiers the command names in its own fields.
IdSet clips_named_by(const EditCommand& command);

}  // namespace corvelin::editing
