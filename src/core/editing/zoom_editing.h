#pragma once
// The shared steps of the zoom edits (the operations themselves are declared in edit_operations.h). Zoom regions
// are the clips of the Zoom track, the first look track of kind zoom.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/editing/edit_context.h"
#include "core/editing/edit_error.h"
#include "core/look/zoom.h"
#include "core/model/clip.h"
#include "core/model/project.h"
#include "core/model/track_location.h"
#include "core/result.h"
#include "core/time/time.h"

namespace corvelin::editing {

// The shortest zoom: 0.3 s, room to push in and pull out.
inline constexpr Time kShortestZoom{211'680'000};

// Where the zoom with this identifier is. Fails Invalid for an identifier of another clip or of a
// layout region (zooms live on the Zoom track), NotFound for one that nothing has.
Result<ItemLocation, EditError> require_zoom(const Project& project, std::string_view id);

// The region with the given settings applied: a target replaces the base's (the Visual pane takes no
// zoom); a rectangle clears level and centre, and a level or centre clears the rectangle; ramps and
// follow replace the base's; `continues` stays. Fails when the result has a problem.
Result<ZoomRegion, EditError> zoom_region(ZoomRegion base, const std::optional<LayoutSource>& target,
                                          const std::optional<double>& level, const std::optional<Point>& center,
                                          const std::optional<Rect>& rect, const std::optional<Time>& ramp_in,
                                          const std::optional<Time>& ramp_out, const std::optional<ZoomFollow>& follow);

// Fails for a zoom starting before 0 or shorter than 0.3 s (a flick short of it passes).
Result<void, EditError> check_zoom_range(Time start, Time duration);

// The index of the Zoom track in the look tracks. Without one, `create` appends it (named "Zoom", cut
// ripple mode, its new identifier recorded as created); otherwise none.
std::optional<std::size_t> zoom_track_location(Project& project, bool create, EditContext& context);

// "clip_x (zoom screen 2x at 0.3, 0.4, ramps 0.6/0.6 s)" for a zoom region, else the clip's identifier.
std::string zoom_name(const Clip& clip);

}  // namespace corvelin::editing
