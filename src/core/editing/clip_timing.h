#pragma once
// The lengths that the edits measuring a clip against its media or the frame grid share: how much media
// a clip plays, one frame of the project, and the half-frame tolerance within which an edit snaps to a
// nearby clip edge.

#include "core/model/clip.h"
#include "core/model/project.h"
#include "core/time/time.h"

namespace corvelin::editing {

// The stretch of media the clip plays: its duration times its speed, on the 48 kHz grid (halves away
// from zero). A freeze frame's span is still its duration times its speed; callers that hold a frame
// look at freezeFrame themselves.
Time source_span(const Clip& clip);

// One frame of the project's frame rate, to the nearest flick; 0 for a rate that is not positive.
Time frame_length(const Project& project);

// Half a frame of the project, on the 48 kHz grid.
Time half_frame_tolerance(const Project& project);

}  // namespace corvelin::editing
