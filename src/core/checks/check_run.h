#pragma once
// The single entry point of the quality checks: every check its inputs allow, in a fixed order, one list of
// problems in problem order.

#include <optional>
#include <vector>

#include "core/checks/check_problem.h"
#include "core/checks/dead_air.h"
#include "core/checks/frame_stats.h"
#include "core/checks/low_frame_rate.h"
#include "core/model/project.h"

namespace corvelin::quality_check {

// Gaps, soft pictures and slivers always; the frame checks (with hold fixes) and dead air when the timeline was
// rendered; page changes and low frame rates when the screen recordings were. A check whose inputs are missing
// is not run.
std::vector<CheckProblem> problems(const Project& project, const std::vector<TimeRange>& ranges,
                                   const std::optional<std::vector<FrameStats>>& main_frames,
                                   const std::optional<std::vector<FrameStats>>& screen_frames,
                                   const std::optional<QualityCheckSpeech>& speech,
                                   const RecordedFrameTimes& frame_times);

}  // namespace corvelin::quality_check
