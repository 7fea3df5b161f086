#include "media/render/composition_assembler.h"

#include <algorithm>

#include "media/av/leading_frames.h"
#include "media/render/plan/planner_stages.h"

namespace corvelin::render {

std::optional<UndecodableStart> CompositionAssembler::undecodable_start(
    const PlannedSegment& segment, const av::leading_frames::LeadingFrameMap& stretches) {
  const TimeRange* stretch = stretches.range_at(std::max(segment.source_start, Time{}));
  if (!stretch) return std::nullopt;
  if (segment.freeze_frame) return UndecodableStart{{segment.start, segment.duration}, std::nullopt};
  const double speed = segment.speed > 0 ? segment.speed : 1.0;
  Time skip = stretch->end() - segment.source_start;
  if (speed != 1.0) skip = render_planner::media_time(skip, 1.0 / speed);
  const Time new_start = segment.start + skip;
  const Time end = segment.start + segment.duration;
  if (new_start >= end) return UndecodableStart{{segment.start, segment.duration}, std::nullopt};
  PlannedSegment trimmed = segment;
  trimmed.start = new_start;
  trimmed.duration = end - new_start;
  trimmed.source_start = stretch->end();
  return UndecodableStart{{segment.start, skip}, std::move(trimmed)};
}

}  // namespace corvelin::render
