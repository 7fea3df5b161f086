// The pointer edits: the pointer's style and click ripples, for the project or for chosen screen
// clips, and the pointer hidden over a stretch of the timeline. Hidden stretches are kept in each
// clip's media time, so they stay on the same recorded moments through later cuts and trims.

#include "core/editing/pointer_editing.h"

#include <map>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/editing/edit_operations.h"
#include "core/editing/look_edit_steps.h"
#include "core/look/time_ranges.h"
#include "core/numeric/saturating.h"

namespace corvelin::editing {

namespace {

// The media items that carry a pointer log, so that telling a pointer clip costs no scan of the media.
IdSet pointer_media(const Project& project) {
  IdSet ids;
  for (const MediaItem& m : project.media)
    if (m.pointer) ids.insert(m.id);
  return ids;
}

bool is_pointer_clip(const IdSet& pointer_media, const Clip& clip) {
  const MediaContent* media = clip.content.as_media();
  return media && pointer_media.contains(media->mediaID);
}

// Where a changed style goes: into chosen clips, or into the project's look.
struct StyleTargets {
  bool project = true;
  std::vector<ItemLocation> clips;
};

Result<StyleTargets, EditError> targets_of(const Project& project,
                                           const std::optional<std::vector<std::string>>& clip_ids) {
  StyleTargets targets;
  if (clip_ids && !clip_ids->empty()) {
    targets.project = false;
    targets.clips = TRY(pointer_clips(project, *clip_ids));
  }
  return targets;
}

// Applies `change` to the starting style of each target, then checks and stores the result; an empty
// style is stored as none, and a look left empty is removed.
template <class Change>
EditResult restyle(Project& project, const StyleTargets& targets, Change change) {
  if (targets.project) {
    ProjectLook look = look_copy(project);
    PointerStyle style = look.pointer.value_or(PointerStyle{});
    change(style);
    if (auto problem = style.problem()) return unexpected(EditError::invalid(*problem));
    look.pointer = style.is_empty() ? std::nullopt : std::optional<PointerStyle>(std::move(style));
    store_look(project, std::move(look));
    return {};
  }
  for (const ItemLocation& location : targets.clips) {
    Track& track = *project.at_mut(location.track);
    TRY(require_unlocked(track));
    Clip& clip = track.clips[location.index];
    PointerStyle style = clip.pointer.value_or(PointerStyle{});
    change(style);
    if (auto problem = style.problem()) return unexpected(EditError::invalid(fmt::format("{}: {}", clip.id, *problem)));
    clip.pointer = style.is_empty() ? std::nullopt : std::optional<PointerStyle>(std::move(style));
  }
  return {};
}

// The number of 48 kHz samples of media that `span` of timeline plays at `speed`.
std::int64_t media_samples(double speed, Time span) {
  return round_half_away<std::int64_t>(speed * span.seconds() * 48000.0);
}

}  // namespace

Result<std::vector<ItemLocation>, EditError> pointer_clips(const Project& project,
                                                           const std::vector<std::string>& clip_ids) {
  // One pass over the tracks: where each video and audio clip is (the first of an identifier wins, as
  // in the project's own look-up), and the pointer clips of the video tracks by link group.
  const IdSet with_pointer = pointer_media(project);
  std::map<std::string, ItemLocation, std::less<>> where;
  std::map<std::string, std::vector<ItemLocation>, std::less<>> linked;
  for (const TrackLocation& t : project.track_locations()) {
    const std::vector<Clip>& clips = project.at(t)->clips;
    for (std::size_t i = 0; i < clips.size(); ++i) {
      where.emplace(clips[i].id, ItemLocation{t, i});
      if (t.kind == TrackKind::video && clips[i].linkGroup && is_pointer_clip(with_pointer, clips[i]))
        linked[*clips[i].linkGroup].push_back(ItemLocation{t, i});
    }
  }

  std::vector<ItemLocation> out;
  IdSet taken;
  for (const std::string& id : clip_ids) {
    const auto found = where.find(id);
    if (found == where.end()) {
      if (project.location_of_region(id))
        return unexpected(EditError::invalid(
            fmt::format("{} is a layout region: change it with setLayoutRegion or removeLayoutRegion", id)));
      return unexpected(EditError::not_found(fmt::format("clip {}", id)));
    }
    const Clip& clip = project.at(found->second.track)->clips[found->second.index];
    std::vector<ItemLocation> candidates;
    if (is_pointer_clip(with_pointer, clip)) {
      candidates.push_back(found->second);
    } else if (clip.linkGroup) {
      if (auto group = linked.find(*clip.linkGroup); group != linked.end()) candidates = group->second;
    }
    if (candidates.empty())
      return unexpected(EditError::invalid(
          fmt::format("{} shows no pointer: it isn't a screen recording with a pointer log, nor linked to one", id)));
    for (const ItemLocation& c : candidates) {
      const Clip& candidate = project.at(c.track)->clips[c.index];
      if (taken.insert(candidate.id).second) out.push_back(c);
    }
  }
  return out;
}

EditResult set_pointer_style(Project& project, const SetPointerStyleArgs& args, EditContext&) {
  const bool reset = args.reset.value_or(false);
  if (!args.scale && !args.smoothing && !args.hidesWhenIdle && !args.hidden && !reset)
    return unexpected(EditError::invalid("give scale, smoothing, hidesWhenIdle, hidden or reset"));
  const StyleTargets targets = TRY(targets_of(project, args.clipIDs));
  return restyle(project, targets, [&](PointerStyle& style) {
    // A reset leaves the ripples and the hidden stretches, which have commands of their own.
    if (reset) {
      style.scale.reset();
      style.smoothing.reset();
      style.hidesWhenIdle.reset();
      style.hidden.reset();
    }
    if (args.scale) style.scale = args.scale;
    if (args.smoothing) style.smoothing = args.smoothing;
    if (args.hidesWhenIdle) style.hidesWhenIdle = args.hidesWhenIdle;
    if (args.hidden) style.hidden = args.hidden;
  });
}

EditResult set_click_ripples(Project& project, const SetClickRipplesArgs& args, EditContext&) {
  const bool reset = args.reset.value_or(false);
  if (!args.enabled && !args.style && !args.color && !reset)
    return unexpected(EditError::invalid("give enabled, style, color or reset"));
  const StyleTargets targets = TRY(targets_of(project, args.clipIDs));
  return restyle(project, targets, [&](PointerStyle& style) {
    ClickRipples ripples = reset ? ClickRipples{} : style.ripples.value_or(ClickRipples{});
    if (args.enabled) ripples.enabled = args.enabled;
    if (args.style) ripples.style = args.style;
    if (args.color) ripples.color = args.color;
    if (ripples == ClickRipples{}) {
      style.ripples.reset();
    } else {
      style.ripples = ripples;
    }
  });
}

EditResult hide_pointer(Project& project, const HidePointerArgs& args, EditContext&) {
  const Time start = args.range.start;
  const Time end = start + args.range.duration;
  if (args.range.duration <= Time{0} || start < Time{0})
    return unexpected(EditError::invalid("hidePointer needs a range with a positive length"));
  const bool hidden = args.hidden.value_or(true);

  const IdSet with_pointer = pointer_media(project);
  bool changed = false;
  for (Track& track : project.videoTracks) {
    for (Clip& clip : track.clips) {
      if (clip.freezeFrame || !is_pointer_clip(with_pointer, clip)) continue;
      const Time lo = std::max(start, clip.start);
      const Time hi = std::min(end, end_of(clip));
      if (!(lo < hi)) continue;
      TRY(require_unlocked(track));

      const std::int64_t a = media_samples(clip.speed, lo - clip.start);
      const std::int64_t b = media_samples(clip.speed, hi - clip.start);
      const TimeRange media{clip.sourceStart + Time{saturating_mul(a, Time::per_sample_48k)},
                            Time{saturating_mul(saturating_sub(b, a), Time::per_sample_48k)}};
      PointerStyle style = clip.pointer.value_or(PointerStyle{});
      const std::vector<TimeRange> before = style.hiddenRanges.value_or(std::vector<TimeRange>{});
      std::vector<TimeRange> after = hidden ? TimeRanges::adding(before, media) : TimeRanges::removing(before, media);
      style.hiddenRanges = after.empty() ? std::nullopt : std::optional<std::vector<TimeRange>>(std::move(after));
      clip.pointer = style.is_empty() ? std::nullopt : std::optional<PointerStyle>(std::move(style));
      changed = true;
    }
  }
  if (!changed)
    return unexpected(EditError::invalid(
        fmt::format("no clip with a pointer plays from {} to {}", display_text(start), display_text(end))));
  return {};
}

}  // namespace corvelin::editing
