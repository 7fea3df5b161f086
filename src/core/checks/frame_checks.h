#pragma once
// The checks that read the rendered frames of the main render: frames that render black although something is
// on the timeline, one to three frames unlike the matching frames either side (flicker), flat green patches
// (a key that didn't happen) and flat white patches that come and go (a key or matte that failed).

#include <span>
#include <string>
#include <vector>

#include "core/checks/check_problem.h"
#include "core/checks/frame_stats.h"
#include "core/model/project.h"
#include "core/time/time_range.h"

namespace corvelin::quality_check {

// Every problem of the four kinds over frames in scan order, in problem order. Black frames inside `excused`
// ranges (the gaps already reported) and inside fades to or from black are no problem; a flicker with the same
// span as another problem of its run is dropped. A project whose frame lasts less than a flick gets none.
std::vector<CheckProblem> frame_problems(const std::vector<FrameStats>& frames, const Project& project,
                                         const std::vector<TimeRange>& excused);

// The checks on the frames of one contiguous run.
std::vector<CheckProblem> black(std::span<const FrameStats> run, const Project& project, Time frame_duration,
                                const std::vector<TimeRange>& excused);
std::vector<CheckProblem> unkeyed(std::span<const FrameStats> run, const Project& project, Time frame_duration);
std::vector<CheckProblem> white_blocks(std::span<const FrameStats> run, const Project& project, Time frame_duration);
std::vector<CheckProblem> flickers(std::span<const FrameStats> run, const Project& project, Time frame_duration);

// The windows of the fades to and from black on visible video tracks.
std::vector<TimeRange> fade_windows(const Project& project);

// The clips that show a picture at `t`, top track first: per visible track its clip under `t` when that is
// enabled and no adjustment.
std::vector<std::string> pictures(const Project& project, Time t);

}  // namespace corvelin::quality_check
