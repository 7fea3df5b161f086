// The commands that remove or open time across the timeline: delete a range, cut several ranges, close
// the gap at a point of a track, insert empty time. They decide which tracks they name and check their
// fields; what every track, look track and marker then does is the ripple's business (ripple.cpp).

#include <algorithm>
#include <optional>

#include <fmt/format.h>

#include "core/editing/edit_operations.h"

namespace corvelin::editing {

namespace {

// The tracks a command names: each must exist and may not be the Layout track.
Result<IdSet, EditError> named_tracks(const Project& project, const std::vector<std::string>& ids) {
  for (const std::string& id : ids) TRY(require_track(project, id, false));
  return IdSet(ids.begin(), ids.end());
}

IdSet video_and_audio_tracks(const Project& project, bool (*wanted)(RippleMode)) {
  IdSet out;
  for (const Track* t : project.video_and_audio_tracks())
    if (wanted(t->rippleMode)) out.insert(t->id);
  return out;
}

bool is_cut(RippleMode mode) { return mode == RippleMode::cut; }
bool is_not_off(RippleMode mode) { return mode != RippleMode::off; }

// The tracks a removal cuts: those named, else the take's.
Result<IdSet, EditError> tracks_to_cut(const Project& project,
                                       const std::optional<std::vector<std::string>>& track_ids) {
  if (track_ids) return named_tracks(project, *track_ids);
  // Without a take there is nothing for the other tracks to follow: every track that ripples is cut.
  IdSet named = video_and_audio_tracks(project, is_cut);
  if (named.empty()) named = video_and_audio_tracks(project, is_not_off);
  return named;
}

}  // namespace

EditResult ripple_delete_range(Project& project, const RippleDeleteRangeArgs& args, EditContext& context) {
  if (args.range.duration <= Time{0}) return unexpected(EditError::invalid("the range is empty"));
  if (args.range.start < Time{0}) return unexpected(EditError::invalid("the range starts before 0"));
  const IdSet named = TRY(tracks_to_cut(project, args.trackIDs));
  return ripple_remove(project, args.range.start, args.range.duration, named, IdSet{}, false, context);
}

EditResult cut_ranges(Project& project, const CutRangesArgs& args, EditContext& context) {
  if (args.ranges.empty()) return unexpected(EditError::invalid("list at least one range to cut"));
  for (const TimeRange& range : args.ranges) {
    if (range.duration <= Time{0})
      return unexpected(EditError::invalid(fmt::format("the range at {} is empty", display_text(range.start))));
    if (range.start < Time{0})
      return unexpected(EditError::invalid(fmt::format("the range at {} starts before 0", display_text(range.start))));
  }
  const IdSet named = TRY(tracks_to_cut(project, args.trackIDs));
  return ripple_remove_ranges(project, TimeRange::union_of(args.ranges), named, context);
}

EditResult close_gap(Project& project, const CloseGapArgs& args, EditContext& context) {
  const TrackLocation location = TRY(require_track(project, args.trackID, false));
  const Track& track = *project.at(location);
  const std::vector<Clip>& clips = track.clips;
  Time at = args.at;

  auto inside =
      std::find_if(clips.begin(), clips.end(), [&](const Clip& c) { return c.start <= at && at < end_of(c); });
  if (inside != clips.end()) {
    // A point a hair inside a clip next to a gap means that gap.
    const Time tolerance{Time::per_millisecond};
    bool moved = false;
    for (std::size_t i = 0; i + 1 < clips.size(); ++i) {
      const Time first_end = end_of(clips[i]);
      const Time second_start = clips[i + 1].start;
      if (second_start > first_end && first_end - tolerance <= at && at <= second_start + tolerance) {
        at = first_end + Time{(second_start - first_end).flicks / 2};
        moved = true;
        break;
      }
    }
    if (!moved)
      return unexpected(EditError::invalid(fmt::format("there's no gap at {} on \"{}\" (clip {} is there)",
                                                       display_text(args.at), track.name, inside->id)));
  }

  Time gap_start{0};
  std::optional<Time> gap_end;
  for (const Clip& c : clips) {
    if (end_of(c) <= at) gap_start = std::max(gap_start, end_of(c));
    if (c.start > at && (!gap_end || c.start < *gap_end)) gap_end = c.start;
  }
  if (!gap_end)
    return unexpected(EditError::invalid(
        fmt::format("nothing after {} on \"{}\" to close the gap up to", display_text(at), track.name)));
  return ripple_remove(project, gap_start, *gap_end - gap_start, IdSet{args.trackID}, IdSet{}, true, context);
}

EditResult insert_time(Project& project, const InsertTimeArgs& args, EditContext& context) {
  // A marker exactly at the point stays where it is.
  return insert_time(project, args.at, args.duration, args.trackIDs, true, context);
}

EditResult insert_time(Project& project, Time at, Time duration,
                       const std::optional<std::vector<std::string>>& track_ids, bool keep_markers_at,
                       EditContext& context) {
  if (duration <= Time{0}) return unexpected(EditError::invalid("duration must be positive"));
  const IdSet named = track_ids ? TRY(named_tracks(project, *track_ids)) : video_and_audio_tracks(project, is_cut);
  const Time point = insertion_point(project, at, named, context);
  return ripple_open(project, point, duration, named, IdSet{}, keep_markers_at, context);
}

}  // namespace corvelin::editing
