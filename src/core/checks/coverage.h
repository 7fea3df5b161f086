#pragma once
// Where screen recordings and camera pictures are on the canvas, and when the picture stands still: the
// screen-only copy of a project for the second scan of a check and the ranges it covers, the rectangle a clip's
// picture covers, whether a screen recording shows, the tiles a camera picture or the frame's border take, and
// the still stretches of a run of frames.

#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "core/checks/frame_runs.h"
#include "core/checks/frame_stats.h"
#include "core/checks/timeline_lookup.h"
#include "core/model/project.h"
#include "core/time/time_range.h"

namespace corvelin {

// A rectangle of the canvas in fractions of its width and height (0 at the left and top edges).
struct QualityCheckBox {
  double left = 0;
  double top = 0;
  double right = 0;
  double bottom = 0;

  friend bool operator==(const QualityCheckBox&, const QualityCheckBox&) = default;
};

namespace quality_check {

// One flag per tile of a frame's grid, row-major.
using TileMask = std::vector<bool>;

// The media items of role screen that have video.
std::set<std::string, std::less<>> screen_picture_ids(const Project& project);
// The spans of the enabled clips of visible video tracks that show one of `screen_ids`, in track and clip
// order, unsorted and possibly overlapping.
std::vector<TimeRange> screen_clip_spans(const Project& project, const std::set<std::string, std::less<>>& screen_ids);
// Per merged check range, per merged screen span, their non-empty intersections.
std::vector<TimeRange> screen_overlaps(const std::vector<TimeRange>& check_ranges,
                                       const std::vector<TimeRange>& screen_spans);

// A copy showing only the screen recordings, full frame and unstyled, with no sound; none when it would show
// nothing.
std::optional<Project> screen_only(const Project& project);
// The parts of `ranges` where screen recordings are placed.
std::vector<TimeRange> screen_ranges(const Project& project, const std::vector<TimeRange>& ranges);

// The part of the canvas the clip's picture covers at timeline time `t` (rotation not counted), clipped to the
// canvas; none for clips without a picture, invisible or empty ones.
std::optional<QualityCheckBox> on_screen(const Clip& clip, const MediaItem* media, Time t, const Project& project);

// Whether a screen recording is visible at `t`: no picture above it (a cut-out person excepted) covers half the
// canvas or more.
bool screen_shows(Time t, const Project& project, const MediaIndex& media);

// The boxes of what the visible tracks after `track_index` show at `t`.
std::vector<QualityCheckBox> covering_boxes(const Project& project, std::size_t track_index, Time t,
                                            const MediaIndex& media);
// The tiles a camera picture shows in at `t`, less those under a picture drawn above it.
TileMask camera_tiles(Time t, const Project& project, const MediaIndex& media, std::int64_t columns, std::int64_t rows);
// The first and last rows and the first and last tile of every other row; none for grids of 2 or less.
TileMask edge_tiles(std::int64_t columns, std::int64_t rows);
// One camera mask per frame of a run, on the grid of its first frame.
std::vector<TileMask> camera_masks(std::span<const FrameStats> run, const Project& project, const MediaIndex& media);

// The run cut into stretches where the picture stands still, ignoring the border and camera tiles.
std::vector<IndexRange> still_runs(std::span<const FrameStats> run, const Project& project, const MediaIndex& media);

}  // namespace quality_check
}  // namespace corvelin
