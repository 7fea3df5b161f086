#pragma once
// Page changes: a screen recording that jumps to a new page (a slide, a tab, a document) in one frame and then
// holds, with no transition to soften it. Scrolls are recognised from the scanline profiles and left alone.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/checks/check_problem.h"
#include "core/checks/frame_stats.h"
#include "core/checks/timeline_lookup.h"
#include "core/model/project.h"

namespace corvelin::quality_check {

// Whether two scanline profiles are one page shifted, and how much of the change the best shifts leave unexplained
// (meaningful only when matched).
struct ScrollMatch {
  bool matched = false;
  double residual = 0;
};

// Settled, page-sized jumps in the screen-only render's frames that start inside a check range.
std::vector<CheckProblem> page_changes(const Project& project, const std::vector<TimeRange>& ranges,
                                       const std::vector<FrameStats>& frames);

// Each of the four strips tried at every shift of 2 to a twelfth of the profile length, up and down.
ScrollMatch scrolled_match(const std::vector<std::uint8_t>& before, const std::vector<std::uint8_t>& after);

// Whether a transition touching a screen-recording clip lies within one frame of `t`.
bool transition_covers(Time t, const Project& project, const MediaIndex& media);

// The positions in [first, last) where the two rows differ by more than 2, ascending.
std::vector<std::size_t> differing_positions(const std::vector<double>& x, const std::vector<double>& y,
                                             std::size_t first, std::size_t last);

}  // namespace corvelin::quality_check
