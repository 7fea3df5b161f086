#pragma once
// Through-edits: neighbouring pieces of one clip that would play as one. The join commands put them
// back together.

#include "core/commands/command_args.h"
#include "core/editing/edit_context.h"
#include "core/editing/edit_error.h"
#include "core/model/project.h"
#include "core/result.h"

namespace corvelin::ThroughEdits {

// join: the named clip and the one after it on its track (with their linked partners) become one.
Result<void, EditError> join(Project& project, const JoinArgs& args, EditContext& context);
// joinThroughEdits: joins every through-edit in the range (the whole timeline without one) that plays
// the same joined, and turns what it could not join into notes. Never fails.
Result<void, EditError> join_all_with_notes(Project& project, const JoinThroughEditsArgs& args,
                                            EditContext& context);

}  // namespace corvelin::ThroughEdits
