// Taking clips off the timeline: lifted, their time stays as empty space; with ripple, the time is
// closed across the take too, which is allowed only when the selection leaves nothing behind in its
// time on the tracks it came from.

#include <algorithm>
#include <optional>

#include <fmt/format.h>

#include "core/editing/clip_lookup.h"
#include "core/editing/edit_operations.h"
#include "core/editing/track_editing.h"

namespace corvelin::editing {

namespace {

// The first of the sorted, disjoint ranges that a clip of the track still overlaps, if any.
std::optional<std::size_t> first_range_hit(const Track& track, const std::vector<TimeRange>& ranges) {
  std::optional<std::size_t> first;
  for (const Clip& clip : track.clips) {
    const Time clip_end = end_of(clip);
    // The only candidate is the first range ending after the clip starts: every later one starts later.
    auto it = std::upper_bound(ranges.begin(), ranges.end(), clip.start,
                               [](Time t, const TimeRange& r) { return t < r.end(); });
    if (it == ranges.end() || !(it->start < clip_end) || !(clip.start < it->end())) continue;
    const auto i = static_cast<std::size_t>(it - ranges.begin());
    if (!first || i < *first) first = i;
  }
  return first;
}

}  // namespace

EditResult remove_clips(Project& project, const RemoveClipsArgs& args, EditContext& context) {
  IdSet selected;
  IdSet touched;
  std::vector<TimeRange> spans;
  {
    const ClipIndex index(project);
    const std::vector<std::string> ids =
        TRY(expand_with(index, project, args.clipIDs, args.includeLinked.value_or(true)));
    if (ids.empty()) return {};
    spans.reserve(ids.size());
    for (const std::string& id : ids) {
      const ItemLocation where = *index.location(id);
      const Track& track = *project.at(where.track);
      TRY(require_unlocked(track));
      const Clip& clip = track.clips[where.index];
      spans.push_back(TimeRange{clip.start, clip.duration});
      touched.insert(track.id);
      selected.insert(id);
    }
  }

  for (const TrackLocation& l : project.track_locations()) {
    if (!touched.contains(project.at(l)->id)) continue;
    Track& track = *project.at_mut(l);
    std::erase_if(track.clips, [&](const Clip& c) { return selected.contains(c.id); });
    track_remove_transitions_referencing(track, selected);
  }
  if (!args.ripple.value_or(false)) return {};

  const std::vector<TimeRange> ranges = TimeRange::union_of(spans);
  // A ripple delete closes the selection's time on the tracks it came from: nothing else may be
  // left in that time there, or closing it would cut that material too.
  for (const std::string& id : touched) {
    const Track& track = *project.track(id);
    if (auto hit = first_range_hit(track, ranges)) {
      const TimeRange& range = ranges[*hit];
      return unexpected(EditError::invalid(fmt::format(
          "ripple delete needs the selected clips to line up: \"{}\" still has clips between {} and {}. Lift them "
          "instead, or delete a time range.",
          track.name, display_text(range.start), display_text(range.end()))));
    }
  }
  return ripple_remove_ranges(project, ranges, touched, context);
}

}  // namespace corvelin::editing
