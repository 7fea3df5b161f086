#pragma once
// How media is shown rather than what a frame holds: pictures blown up far beyond their own pixels, and screen
// recordings that move at a clearly lower frame rate than the project.

#include <map>
#include <string>
#include <vector>

#include "core/checks/check_problem.h"
#include "core/checks/frame_stats.h"
#include "core/model/project.h"

namespace corvelin::quality_check {

// Recorded frame times of screen recordings, in the media's own time and ascending, by media id.
using RecordedFrameTimes = std::map<std::string, std::vector<Time>, std::less<>>;

// Media clips touching a check range whose largest scale magnifies their pixels more than 3.001 times.
std::vector<CheckProblem> soft_pictures(const Project& project, const std::vector<TimeRange>& ranges);

// The numbers among the "video.transform.scale" keyframes, in keyframe order.
std::vector<double> scale_values(const std::vector<Keyframe>& keyframes);

// Stretches of at least a second where a visible screen recording keeps moving but was recorded slowly.
std::vector<CheckProblem> low_frame_rates(const Project& project, const std::vector<TimeRange>& ranges,
                                          const RecordedFrameTimes& frame_times,
                                          const std::vector<FrameStats>& screen_frames);

}  // namespace corvelin::quality_check
