#pragma once
// Files synced to a take by their sound: placing them beside the take's camera clips, and showing one
// camera angle of a synced take over a range.

#include "core/commands/command_args.h"
#include "core/editing/edit_context.h"
#include "core/editing/edit_error.h"
#include "core/model/project.h"
#include "core/result.h"

namespace corvelin::SyncedPlacement {

// placeSynced.
Result<void, EditError> place(Project& project, const PlaceSyncedArgs& args, EditContext& context);
// showAngle.
Result<void, EditError> show_angle(Project& project, const ShowAngleArgs& args, EditContext& context);

}  // namespace corvelin::SyncedPlacement
