#pragma once
// Alternates: a picture clip that can play any one of several media files (takes of one shot, results of
// one generation). This module reads a project and builds the edit commands that step a clip through
// its alternates, swap it to one of them, keep the one it plays or drop the clip; the caller applies
// them as one batch, so the change is checked, journaled and undoable like any edit. It also gives the
// badge shown on such a clip and tells whether a clip's alternates are consistent.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/editing/edit_error.h"
#include "core/model/clip.h"
#include "core/model/project.h"
#include "core/result.h"

namespace corvelin {
struct EditCommand;
}  // namespace corvelin

namespace corvelin::alternates {

using Commands = std::vector<EditCommand>;

// One removeClips of the clip with its linked clips, leaving the gap.
Result<Commands, EditError> drop(const Project& project, std::string_view clip_id);
// The swap to the file `step` places on from the one playing (+1 next, -1 previous, wrapping round);
// empty when that is the file playing. Refused when the clip's own file is not among its alternates.
Result<Commands, EditError> step(const Project& project, std::string_view clip_id, std::int64_t step);
// updateClip commands that make the clip, and its linked clips playing the same file, play `media_id`:
// image files start at their beginning at normal speed; a clip that would outlast the rest of the new
// file is shortened (unless it holds its edges); a name the clip got from its file follows the new
// file. Empty when the clip already plays it.
Result<Commands, EditError> swap(const Project& project, std::string_view clip_id, std::string_view media_id);
// One updateClip that clears the list, keeping the file that plays.
Result<Commands, EditError> accept(const Project& project, std::string_view clip_id);

// "2 of 3" for a clip playing the second of three alternates (the first position of its file); none for
// a clip without alternates, without media or playing a file not among them.
std::optional<std::string> badge(const Clip& clip);

// The validation text for a clip whose alternates are inconsistent, or none: the clip doesn't play a
// file, sits on a track other than a video track, names an alternate that is no media item of the
// project, or plays a file that isn't among its alternates. A clip without alternates is always fine.
std::optional<std::string> problem(const Project& project, const Clip& clip, bool on_video_track);

}  // namespace corvelin::alternates
