/*
 * Reduces the timeline segments of a project's package to one span per take. read_takes loads the
 * package, reads it against the project and passes the segments to take_spans, which gathers them
 * in one pass and then leaves out takes without a start.
 */
#include "app/export_model/take_spans.h"

#include <compare>
#include <map>
#include <optional>

#include "format/sv/sv_package.h"
#include "format/sv/sv_recording_intake.h"

namespace corvelin::app::exporting {

std::vector<TakeSpan> take_spans(std::span<const format::EditorTimelineSegment> segments) {
  struct Take {
    std::int64_t take;
    std::optional<double> start;
    double length;
  };
  std::vector<Take> takes;  // in order of first appearance
  std::map<std::int64_t, std::size_t> index;
  for (const format::EditorTimelineSegment& segment : segments) {
    // The index stored for a new take is the size before the push_back, which is where its entry
    // lands. Positions stay valid as the vector grows; pointers kept across iterations would not.
    const auto [at, added] = index.try_emplace(segment.take, takes.size());
    if (added) takes.push_back(Take{segment.take, std::nullopt, 0.0});
    Take* found = &takes[at->second];
    // Added before the start is looked at, so segments off the timeline still count towards the
    // length.
    found->length += segment.duration;
    if (segment.timeline_start &&
        (!found->start || std::strong_order(*segment.timeline_start, *found->start) == std::strong_ordering::less))
      found->start = segment.timeline_start;
  }
  std::vector<TakeSpan> spans;
  for (const Take& t : takes)
    if (t.start) spans.push_back(TakeSpan{t.take, *t.start, t.length});
  return spans;
}

std::vector<TakeSpan> read_takes(const std::filesystem::path& package, const Project& project) {
  auto loaded = format::SVPackage::load(package);
  if (!loaded) return {};
  const format::SVTwinRead read = format::sv_recording_intake::read(project, *loaded);
  return take_spans(read.segments);
}

}  // namespace corvelin::app::exporting
