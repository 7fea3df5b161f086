#pragma once
// Files synced to a take by their sound: placing them beside the take's camera clips, and showing one
// camera angle of a synced take over a range.

#include "core/commands/command_args.h"
#include "core/editing/edit_context.h"
#include "core/editing/edit_error.h"
#include "core/model/project.h"
#include "core/result.h"

namespace corvelin::synced_placement {

// placeSynced: lines the file up with its take's clips already on the timeline (the camera track
// first), cuts those clips to the stretches the file covers and puts a linked clip of the file beside
// each: a picture on a video track above the take's (a new "Angle n" track unless one is named), sound
// on the Mic track, whose own camera sound for those stretches moves to a muted "Camera sound" track.
// Refuses a frame rate that is not positive.
Result<void, EditError> place(Project& project, const PlaceSyncedArgs& args, EditContext& context);
// showAngle: cuts the take's camera and angle tracks at the range's frame-rounded edges and, inside
// it, turns the chosen angle's clips of the take on and the other angles' off (the camera track's are
// left alone, so choosing it shows the camera). Notes when the angle covers only part of the range.
// Refuses a frame rate that is not positive.
Result<void, EditError> show_angle(Project& project, const ShowAngleArgs& args, EditContext& context);

}  // namespace corvelin::synced_placement
