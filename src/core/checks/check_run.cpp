/*
 * Runs the quality checks one after another into one list and sorts it at the end. Gaps come
 * first, because their ranges go to the frame checks so that black over a gap is not reported
 * twice. The optional renders, speech and frame times decide which further checks run.
 */
#include "core/checks/check_run.h"

#include "core/checks/frame_checks.h"
#include "core/checks/page_changes.h"
#include "core/checks/timeline_checks.h"

namespace corvelin::quality_check {
namespace {

void append(std::vector<CheckProblem>& to, std::vector<CheckProblem> more) {
  to.insert(to.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

}  // namespace

std::vector<CheckProblem> problems(const Project& project, const std::vector<TimeRange>& ranges,
                                   const std::optional<std::vector<FrameStats>>& main_frames,
                                   const std::optional<std::vector<FrameStats>>& screen_frames,
                                   const std::optional<QualityCheckSpeech>& speech,
                                   const RecordedFrameTimes& frame_times) {
  std::vector<CheckProblem> found = gaps(project, ranges);
  std::vector<TimeRange> gap_ranges;
  // Collected while the list holds gaps alone; after the next append it could take in other kinds.
  for (const CheckProblem& gap : found) gap_ranges.push_back(TimeRange{gap.start, gap.end - gap.start});
  append(found, soft_pictures(project, ranges));
  append(found, slivers(project, ranges));
  // An empty render still counts as present here.
  if (main_frames) {
    append(found, hold_fixes(frame_problems(*main_frames, project, gap_ranges), project, screen_frames));
    if (speech) append(found, dead_air(project, ranges, *main_frames, *speech));
  }
  if (screen_frames) {
    append(found, page_changes(project, ranges, *screen_frames));
    if (!frame_times.empty()) append(found, low_frame_rates(project, ranges, frame_times, *screen_frames));
  }
  return sorted_by_start_and_kind(std::move(found));
}

}  // namespace corvelin::quality_check
