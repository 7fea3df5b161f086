#pragma once
// The shared look-up of the pointer edits (the operations themselves are declared in edit_operations.h). A
// pointer clip is a media clip whose media item carries a pointer log.

#include <string>
#include <vector>

#include "core/editing/edit_error.h"
#include "core/model/project.h"
#include "core/model/track_location.h"
#include "core/result.h"

namespace corvelin::editing {

// The pointer clips the identifiers stand for, each once, in the order first reached: a pointer clip
// itself, or else the pointer clips on the video tracks that share the clip's link group (so naming
// the camera take of a recording styles its screen clip). Fails for an identifier of a layout region,
// of nothing on the video and audio tracks, or of a clip that reaches no pointer; nothing is changed.
Result<std::vector<ItemLocation>, EditError> pointer_clips(const Project& project,
                                                           const std::vector<std::string>& clip_ids);

}  // namespace corvelin::editing
