#pragma once
// Steps every edit of the look shares: a working copy of the look that is stored back only when it
// still says something, the test that a named alternate output format exists, the lock test of a
// track, and the look-up of a clip by identifier on any track, look tracks included.

#include <optional>
#include <string>
#include <string_view>

#include "core/editing/clip_lookup.h"  // require_unlocked, shared with the clip edits
#include "core/editing/edit_error.h"
#include "core/look/project_look.h"
#include "core/model/clip.h"
#include "core/model/project.h"
#include "core/model/track.h"
#include "core/result.h"

namespace corvelin::editing {

// A copy of the project's look, or the empty look when it has none.
ProjectLook look_copy(const Project& project);
// Stores the look, or removes the project's look when the copy is empty.
void store_look(Project& project, ProjectLook look);

// Fails with NotFound "output format {}; add it to settings.alternateFormats first" unless one of the
// project's alternate output formats has exactly this name.
Result<void, EditError> require_alternate_format(const Project& project, std::string_view name);

// The first clip with this identifier on a video, audio or look track, or null.
const Clip* clip_on_any_track(const Project& project, std::string_view id);

// Seconds with exactly two decimals, as the notes on removed remnants give a length: "0.10".
std::string two_decimal_seconds(Time time);

}  // namespace corvelin::editing
