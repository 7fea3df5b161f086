#pragma once
// The timing checks that read the project: stretches with no picture (gaps), sub-frame leftovers of cutting
// (slivers), and the held-frame repair offered for flickers found in the rendered frames.

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/checks/check_problem.h"
#include "core/checks/frame_runs.h"
#include "core/checks/frame_stats.h"
#include "core/model/project.h"

namespace corvelin::quality_check {

// A track and the clip on it that could hold its frame over a flicker.
struct HoldCandidate {
  const Track* track = nullptr;
  const Clip* clip = nullptr;
};

// Stretches of at least one frame, inside the merged check ranges and the timeline, where no enabled media,
// graphic or solid clip of a visible video track shows; in range order, then time order.
std::vector<CheckProblem> gaps(const Project& project, const std::vector<TimeRange>& ranges);

// Gaps between neighbouring enabled clips, and enabled clips, shorter than a frame and touching a check range;
// video tracks, then audio tracks, clip by clip.
std::vector<CheckProblem> slivers(const Project& project, const std::vector<TimeRange>& ranges);

// The problems unchanged in count and order; a flicker gets a holdFrame fix on the first safe clip under it.
// Screen frames, when given, pin the fix on the screen recording where it flickers too and elsewhere where not.
std::vector<CheckProblem> hold_fixes(std::vector<CheckProblem> problems, const Project& project,
                                     const std::optional<std::vector<FrameStats>>& screen_frames);

// The ids of the media items recorded from the screen, with or without video.
std::set<std::string, std::less<>> screen_recording_ids(const Project& project);

// From the top track down (visible tracks only), the clip under `t` when it is enabled, shows a video item with
// video, and is not fully transparent at `t`.
std::vector<HoldCandidate> hold_candidates(const Project& project, Time t);

// The candidates whose clip shows a screen recording when `screen` is set, or shows anything else when not.
std::vector<HoldCandidate> keep_screen_candidates(const std::vector<HoldCandidate>& candidates,
                                                  const std::set<std::string, std::less<>>& screen_ids, bool screen);

// The flickers of the screen-only render, run by run.
std::vector<TimeRange> screen_flicker_ranges(const std::vector<FrameStats>& frames, const std::vector<IndexRange>& runs,
                                             const Project& project, Time frame_duration);

}  // namespace corvelin::quality_check
