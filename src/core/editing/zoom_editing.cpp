// The zoom edits: adding, changing and removing zooms on the Zoom track, and a zoom over the time some
// words are said, which makes room for itself instead of refusing an overlap.

#include "core/editing/zoom_editing.h"

#include <algorithm>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/editing/edit_messages.h"
#include "core/editing/edit_operations.h"
#include "core/editing/look_edit_steps.h"
#include "core/editing/track_editing.h"
#include "core/framing/zoom_track.h"

namespace corvelin::editing {

namespace {

// A partial overlap up to a millisecond is tolerated; the dispatcher closes it after the edit.
constexpr std::int64_t kToleratedOverlap = 705'599;

// Whether [a, b) collides with the clip: they overlap with one inside the other, or by more than a
// millisecond.
bool collides(Time a, Time b, const Clip& clip) {
  // The ranges are half-open, so a zoom may start exactly where another ends. Against a clip at
  // 10-14, the range 13.9995-16 overlaps by half a millisecond and passes, while 13.5-16 collides.
  const Time p = clip.start;
  const Time q = end_of(clip);
  if (!(p < b && a < q)) return false;
  // Nesting counts however short the overlap is, and equal ranges or ranges sharing one edge are
  // nested too.
  const bool nested = (a <= p && q <= b) || (p <= a && b <= q);
  return nested || (std::min(b, q) - std::max(a, p)).flicks > kToleratedOverlap;
}

std::string joined(const std::vector<std::string>& ids) {
  std::string out;
  for (const std::string& id : ids) out += (out.empty() ? "" : ", ") + id;
  return out;
}

Clip new_zoom_clip(std::string id, const ZoomRegion& region, Time start, Time duration) {
  Clip clip = Clip::create(ClipContent::zoom(region), start, duration);
  clip.id = std::move(id);
  return clip;
}

}  // namespace

Result<ItemLocation, EditError> require_zoom(const Project& project, std::string_view id) {
  // Being found here means being on the Zoom track, not holding a zoom: a text clip placed on that
  // track gets through, so a caller that needs the region must check the content as well.
  if (auto location = location_of_zoom(project, id)) return *location;
  if (clip_on_any_track(project, id))
    return unexpected(
        EditError::invalid(fmt::format("{} isn't a zoom; zooms are on the Zoom track (clips --track Zoom)", id)));
  return unexpected(EditError::not_found(fmt::format("zoom {}", id)));
}

// The base is a copy, so a failure leaves the caller's region as it was. An empty argument means
// "keep the base's value", which also means that follow can be replaced here but not cleared.
Result<ZoomRegion, EditError> zoom_region(ZoomRegion base, const std::optional<LayoutSource>& target,
                                          const std::optional<double>& level, const std::optional<Point>& center,
                                          const std::optional<Rect>& rect, const std::optional<Time>& ramp_in,
                                          const std::optional<Time>& ramp_out,
                                          const std::optional<ZoomFollow>& follow) {
  // An empty target compares unequal to visual and passes. This comes before the other settings,
  // so a request with both a wrong pane and a wrong level is told about the pane.
  if (target == LayoutSource::visual)
    return unexpected(EditError::invalid("a zoom is on the screen's or the camera's pane; the Visual pane takes none"));
  if (target) base.target = *target;
  // The rectangle is looked at first, so a level or centre given along with it is ignored.
  if (rect) {
    base.rect = rect;
    base.level.reset();
    base.center.reset();
  } else if (level || center) {
    // Giving just one of level and centre keeps the other: level 3 on a region with level 2 at
    // (0.3, 0.4) gives level 3 at the same centre.
    base.rect.reset();
    if (level) base.level = level;
    if (center) base.center = center;
  }
  if (ramp_in) base.rampIn = *ramp_in;
  if (ramp_out) base.rampOut = *ramp_out;
  if (follow) base.follow = follow;
  // The check runs on the merged region, so a bad value that came with the base and wasn't
  // replaced fails as well.
  if (auto problem = base.problem()) return unexpected(EditError::invalid(fmt::format("zoom: {}", *problem)));
  return base;
}

Result<void, EditError> check_zoom_range(Time start, Time duration) {
  if (start < Time{0}) return unexpected(EditError::invalid("a zoom can't start before 0"));
  // 211,679,999 flicks still pass and 211,679,998 are refused. Zero and negative durations fail
  // here too.
  if (duration.flicks <= kShortestZoom.flicks - 2)
    return unexpected(
        EditError::invalid(fmt::format("a zoom is at least {} s long, so it has room to push in and pull out", "0.3")));
  return {};
}

// Gives an index and not a reference because appending a track may move the others in memory; take
// a Track& after this call. With `create` set there is always an index, so callers dereference the
// result unchecked.
std::optional<std::size_t> zoom_track_location(Project& project, bool create, EditContext& context) {
  for (std::size_t i = 0; i < project.lookTracks.size(); ++i)
    if (project.lookTracks[i].kind == TrackKind::zoom) return i;
  if (!create) return std::nullopt;
  Track track;
  track.id = context.make_id("trk");
  track.name = "Zoom";
  track.kind = TrackKind::zoom;
  track.rippleMode = RippleMode::cut;
  // The identifier is copied before the track is moved away. It is recorded ahead of the zoom's
  // own, so the created IDs read track first, then clip.
  context.created_ids.push_back(track.id);
  project.lookTracks.push_back(std::move(track));
  return project.lookTracks.size() - 1;
}

std::string zoom_name(const Clip& clip) {
  if (const ZoomRegion* zoom = clip.content.as_zoom()) return fmt::format("{} ({})", clip.id, zoom->summary());
  return clip.id;
}

// The range, settings and identifier are checked before the track is looked up, so bad arguments
// never leave a new, empty Zoom track behind. The lock and overlap checks can fail just on a track
// that was there already, as a new one is unlocked and has no clips.
EditResult add_zoom(Project& project, const AddZoomArgs& args, EditContext& context) {
  const Time start = args.range.start;
  const Time end = start + args.range.duration;
  TRY(check_zoom_range(start, args.range.duration));
  const ZoomRegion region = TRY(zoom_region(ZoomRegion{}, args.target, args.level, args.center, args.rect, args.rampIn,
                                            args.rampOut, args.follow));
  std::string id = args.id ? *args.id : context.make_id("clip");
  // The identifiers of tracks and markers count as well as those of clips.
  if (project.all_ids().contains(id)) return unexpected(EditError::invalid(fmt::format("ID {} is already in use", id)));

  Track& track = project.lookTracks[*zoom_track_location(project, true, context)];
  TRY(require_unlocked(track));
  for (const Clip& c : track.clips) {
    if (collides(start, end, c))
      return unexpected(EditError::overlap(
          fmt::format("zoom {} is there ({}); change it with setZoom, or put this one over it with zoomToWords",
                      zoom_name(c), span_text(c))));
  }
  // The identifier is copied here because it is still needed for the created IDs. The clip goes in
  // at the end, so the sort has to follow.
  track.clips.push_back(new_zoom_clip(id, region, start, args.range.duration));
  track_sort_clips(track);
  context.created_ids.push_back(std::move(id));
  return {};
}

EditResult set_zoom(Project& project, const SetZoomArgs& args, EditContext&) {
  const ItemLocation location = TRY(require_zoom(project, args.clipID));
  Track& track = *project.at_mut(location.track);
  TRY(require_unlocked(track));
  Clip& clip = track.clips[location.index];
  // This points into the clip's content, so it must not be used once the content is replaced
  // below. zoom_region works on a copy, which keeps the old settings readable until then.
  const ZoomRegion* found = clip.content.as_zoom();
  if (!found) return unexpected(EditError::invalid(fmt::format("clip {} isn't a zoom", args.clipID)));

  if (args.range) {
    TRY(check_zoom_range(args.range->start, args.range->duration));
    const Time a = args.range->start;
    const Time b = a + args.range->duration;
    // Only the other clips count, so a zoom may move over its own old place.
    for (const Clip& c : track.clips) {
      if (c.id != clip.id && collides(a, b, c))
        return unexpected(EditError::overlap(fmt::format("zoom {} is there ({})", zoom_name(c), span_text(c))));
    }
    clip.start = a;
    clip.duration = args.range->duration;
  }
  ZoomRegion region =
      TRY(zoom_region(*found, args.target, args.level, args.center, args.rect, args.rampIn, args.rampOut, args.follow));
  // A moved zoom no longer chains onto its neighbour.
  if (args.range) region.continues = false;
  clip.content = ClipContent::zoom(region);
  // A new range can carry the zoom past its neighbours. The sort may put another clip where `clip`
  // refers, so that reference is finished with here.
  track_sort_clips(track);
  return {};
}

EditResult remove_zoom(Project& project, const RemoveZoomArgs& args, EditContext&) {
  if (args.clipIDs.empty()) return unexpected(EditError::invalid("list the zooms to remove"));
  for (const std::string& id : args.clipIDs) {
    // Looked up anew for each identifier, since an erase shifts the indexes of the clips after it.
    const ItemLocation location = TRY(require_zoom(project, id));
    Track& track = *project.at_mut(location.track);
    TRY(require_unlocked(track));
    std::erase_if(track.clips, [&](const Clip& c) { return c.id == id; });
  }
  return {};
}

// Expects args.range to hold the time of the words already; the text itself is used just for the
// message when there is no range. Room is made by cutting the span out of the track, noting what
// was replaced or trimmed, dropping leftovers too short to show, and then adding the new zoom.
EditResult zoom_to_words(Project& project, const ZoomToWordsArgs& args, EditContext& context) {
  if (!args.range)
    return unexpected(EditError::invalid(fmt::format(
        "\"{}\" wasn't found in the timeline's transcripts (or there are none yet: `nimbrello wait transcript`)",
        args.words.text)));
  const ZoomRegion region = TRY(zoom_region(ZoomRegion{}, args.target, args.level, args.center, args.rect, args.rampIn,
                                            args.rampOut, std::nullopt));

  // The zoom is fully in while the words are said: it pushes in during the ramp before them and pulls
  // out during the ramp after.
  const Time start = std::max(Time{0}, args.range->start - region.rampIn);
  // Words at 5.6-6.4 with ramps of 0.6 s give 5-7. Words at 0.2-0.5 would start at -0.4, so they
  // give 0-1.1 and a shorter push in.
  const Time end = args.range->end() + region.rampOut;
  TimeRange span{start, end - start};
  // The extra time goes on the end: words at 1-1.1 without ramps give 1-1.3. span_end must be read
  // after this, or the clearing and the remnant check would use the old end.
  if (span.duration <= kShortestZoom) span.duration = kShortestZoom;
  const Time span_end = span.end();

  Track& track = project.lookTracks[*zoom_track_location(project, true, context)];
  TRY(require_unlocked(track));

  // Starts with the IDs that are on the track now; those still there after the clearing are taken
  // out again, which leaves the replaced ones.
  IdSet before;
  std::vector<std::string> trimmed;
  for (const Clip& c : track.clips) {
    before.insert(c.id);
    const bool overlaps = c.start < span_end && span.start < end_of(c);
    const bool inside = c.start >= span.start && end_of(c) <= span_end;
    // A zoom wholly inside the span disappears and is reported as replaced, so just those that
    // stick out count as trimmed.
    if (overlaps && !inside) trimmed.push_back(c.id);
  }
  // A zoom that surrounds the span is split: with 5-7 cleared, z at 4-10 keeps 4-5, and 7-10
  // becomes a piece with a new ID, which is recorded in the context.
  track_clear(track, span, context);
  for (const Clip& c : track.clips) before.erase(c.id);
  if (!before.empty()) {
    const std::vector<std::string> replaced(before.begin(), before.end());
    context.warn(fmt::format("Replaced zoom{} {}.", replaced.size() > 1 ? "s" : "", joined(replaced)));
  }
  if (!trimmed.empty())
    context.warn(fmt::format("Trimmed zoom{} {} to make room.", trimmed.size() > 1 ? "s" : "", joined(trimmed)));

  // Only a clip that touches the cleared span can be a remnant; a short one elsewhere stays. With
  // 5-7 cleared, z at 6.5-7.2 keeps 7-7.2, which is under 0.3 s and goes, so z gets a second note
  // after the one for trimming.
  std::erase_if(track.clips, [&](const Clip& c) {
    const bool remnant = c.duration < kShortestZoom && (end_of(c) == span.start || c.start == span_end);
    if (remnant)
      context.warn(fmt::format("Removed what was left of zoom {} ({} s): too short to show.", c.id,
                               two_decimal_seconds(c.duration)));
    return remnant;
  });

  std::string id = context.make_id("clip");
  track.clips.push_back(new_zoom_clip(id, region, span.start, span.duration));
  track_sort_clips(track);
  // Recorded after the IDs of pieces cut off above, so the last created ID is the new zoom.
  context.created_ids.push_back(std::move(id));
  return {};
}

}  // namespace corvelin::editing
