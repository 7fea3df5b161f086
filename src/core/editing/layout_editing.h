#pragma once
// The shared steps of the layout edits (the operations themselves are declared in edit_operations.h). Layout
// regions are the clips of the Layout track, the first look track of kind layout; each holds a layout
// choice and the transition into it.

#include <optional>
#include <string>

#include "core/editing/edit_context.h"
#include "core/editing/edit_error.h"
#include "core/look/layout.h"
#include "core/model/clip.h"
#include "core/model/project.h"
#include "core/model/track_location.h"
#include "core/result.h"
#include "core/time/time.h"

namespace corvelin::editing {

// The shortest layout region: 0.3 s, so its move has room to read.
inline constexpr Time kShortestRegion{211'680'000};

// The choice a layout edit stores: the catalogue's own spelling of the preset, and the given arrangement
// sanitised or else the preset's arrangement fitted to the project's camera bubble; never a kind. Fails
// for an unknown preset (listing the presets) and for an arrangement with a problem.
Result<LayoutChoice, EditError> layout_choice(const Project& project, const std::optional<std::string>& preset,
                                              const std::optional<LayoutArrangement>& arrangement);

// Fails for a region starting before 0 or shorter than 0.3 s (a flick short of it passes, so that a
// length read back from JSON still does).
Result<void, EditError> check_region_range(Time start, Time duration);

// Where the Layout track is. Without one, `create` makes it (named "Layout", cut ripple mode, its new
// identifier recorded as created) at the end of the look tracks; otherwise none.
std::optional<TrackLocation> layout_track_location(Project& project, bool create, EditContext& context);

// "clip_x (Name)" for a named layout region, else the clip's identifier.
std::string region_name(const Clip& clip);

}  // namespace corvelin::editing
