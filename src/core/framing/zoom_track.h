#pragma once
// Where the zoom regions of a project live and what they show at a moment. The Zoom track is the first
// look track of kind zoom. Clips on it that chain form a run: a zoom region that `continues` and starts
// exactly where the clip before it ends (to the flick) joins that clip's run, and a run ramps in and
// out only at its two ends, so the picture stays zoomed across its seams.

#include <cstddef>
#include <optional>
#include <string_view>

#include "core/look/zoom_state.h"
#include "core/model/project.h"
#include "core/model/track.h"
#include "core/model/track_location.h"
#include "core/time/time.h"

namespace corvelin {

// The first look track of kind zoom, or null.
const Track* zoom_track(const Project& project);

// Where the clip with this identifier lies on a look track of kind zoom (the look list, the track's
// index, the clip's index); clips anywhere else are not found.
std::optional<ItemLocation> location_of_zoom(const Project& project, std::string_view id);

// The first and last clip index, both included, of the run around clip `index`, which must be a clip
// of the track.
struct ZoomRun {
  std::size_t first = 0;
  std::size_t last = 0;

  friend bool operator==(const ZoomRun&, const ZoomRun&) = default;
};
ZoomRun track_zoom_run(const Track& track, std::size_t index);

// The zoom in force at timeline time t: the region under t (the latest clip starting at or before t,
// when t is before its end) with how far it is in. The amount rises over the run's ramp-in and falls
// over its ramp-out along a smoothstep; ramps longer than the run together are shrunk to fill it. It is
// 0 at the exact start of a run. None outside every clip and under a clip that is not a zoom region.
std::optional<ZoomState> track_zoom(const Track& track, Time t);

}  // namespace corvelin
