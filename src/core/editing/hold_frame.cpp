// Changing how a clip plays its media in time: a hold frame freezes the picture over a stretch inside a
// video clip; a speed change plays the clip faster or slower over the same media, with its keyframes
// re-timed to stay on the same frames, the zooms over a camera or screen take carried along, and the
// later material rippled or the change refused where it would collide.

#include <algorithm>
#include <tuple>
#include <utility>

#include <fmt/format.h>

#include "core/editing/clip_lookup.h"
#include "core/editing/clip_timing.h"
#include "core/editing/edit_operations.h"
#include "core/editing/track_editing.h"
#include "core/editing/zoom_carry.h"
#include "core/json/number_text.h"
#include "core/model/track_queries.h"
#include "core/params/keyframes.h"

namespace corvelin::editing {

namespace {

constexpr int kMaxSpeed = 100;

// How much media a stretch of this length plays at this speed, on the 48 kHz grid.
Time media_for(Time duration, double speed) { return Time::from_seconds(duration.seconds() * speed); }

// The length that plays `span` of media at `speed`, on the 48 kHz grid.
Time length_playing(Time span, double speed) { return Time::from_seconds(span.seconds() / speed); }

bool has_frames(const Clip& clip, TrackKind kind, const Project& project) {
  if (kind != TrackKind::video) return false;
  const MediaContent* media = clip.content.as_media();
  if (!media) return false;
  const MediaItem* item = project.media_item(media->mediaID);
  return item && item->kind == MediaKind::video && item->hasVideo;
}

struct KeyframeNote {
  std::string clip_id;
  std::vector<std::string> paths;
  double factor;
};

std::string keyframe_note(const KeyframeNote& note) {
  std::string paths;
  const std::size_t shown = std::min<std::size_t>(note.paths.size(), 3);
  for (std::size_t i = 0; i < shown; ++i) {
    if (i > 0) paths += ", ";
    paths += note.paths[i];
  }
  if (note.paths.size() > 3) paths = fmt::format("{} and {} more", paths, note.paths.size() - 3);
  const std::string change = note.factor > 1 ? fmt::format("stretched {}x", short_number(note.factor))
                                             : fmt::format("squeezed to {}x", short_number(note.factor));
  return fmt::format(
      "Clip {}'s keyframes ({}) {} to stay on the same frames of its media. Set them again with setKeyframes if they "
      "should keep their timeline times.",
      note.clip_id, paths, change);
}

}  // namespace

EditResult hold_frame(Project& project, const HoldFrameArgs& args, EditContext& context) {
  const ItemLocation where = TRY(find_clip(project, args.clipID));
  const Track& track = *project.at(where.track);
  TRY(require_unlocked(track));
  const Clip clip = track.clips[where.index];
  if (!has_frames(clip, where.track.kind, project))
    return unexpected(EditError::invalid(
        fmt::format("clip {} isn't part of a video on a video track, so it has no frame to hold", args.clipID)));
  const Time frame = frame_length(project);
  if (args.range.duration <= Time{0} || args.range.duration < frame)
    return unexpected(EditError::invalid("hold a range at least a frame long"));
  const Time rs = args.range.start;
  const Time re = args.range.end();
  if (rs < clip.start || re > end_of(clip))
    return unexpected(
        EditError::invalid(fmt::format("{}-{} isn't inside clip {} ({}-{})", display_text(rs), display_text(re),
                                       args.clipID, display_text(clip.start), display_text(end_of(clip)))));

  // The frame the clip shows one frame before the hold starts, within the media.
  Time held = clip.sourceStart;
  if (!clip.freezeFrame) held += media_for(rs - clip.start - frame, clip.speed);
  if (auto limit = project.source_limit(clip); limit && *limit < held) held = *limit;

  Track copy = track;
  std::string hold_id = clip.id;
  IdSet made;
  if (clip.start < rs) {
    if (auto id = track_split(copy, rs, context)) {
      hold_id = *id;
      made.insert(*id);
    }
  }
  if (re < end_of(clip))
    if (auto id = track_split(copy, re, context)) made.insert(*id);

  Clip* hold = nullptr;
  for (Clip& c : copy.clips) {
    // Every piece stays in the clip's own group, not the group a split gives later pieces.
    if (made.contains(c.id)) c.linkGroup = clip.linkGroup;
    if (c.id == hold_id && !hold) hold = &c;
  }
  if (!hold) return {};  // unreachable: the hold piece is the clip or the piece cut from it
  hold->freezeFrame = true;
  hold->sourceStart = std::max(held, Time{0});
  hold->speed = 1.0;
  TRY(check_source(*hold, project));
  *project.at_mut(where.track) = std::move(copy);
  return {};
}

EditResult set_speed(Project& project, const SetSpeedArgs& args, EditContext& context) {
  const double speed = args.speed;
  if (!(speed > 0 && speed <= kMaxSpeed))
    return unexpected(EditError::invalid(fmt::format("speed must be between 0 and {}", kMaxSpeed)));
  const ItemLocation where = TRY(find_clip(project, args.clipID));
  const Clip& named = project.at(where.track)->clips[where.index];
  if (named.freezeFrame)
    return unexpected(
        EditError::invalid(fmt::format("clip {} is a freeze frame, so speed doesn't apply", args.clipID)));
  const Time old_start = named.start;
  const Time old_duration = named.duration;
  const double old_speed = named.speed;
  const bool ripple = args.ripple.value_or(false);

  const std::vector<std::string> ids =
      args.includeLinked.value_or(true) ? project.linked_clip_ids(args.clipID) : std::vector{args.clipID};
  IdSet zoom_tracks;
  for (const std::string& id : ids) {
    if (const Clip* c = project.clip(id); c && carries_zooms(*c, project)) {
      zoom_tracks = zoom_tracks_carried(project);
      break;
    }
  }

  IdSet touched;
  std::vector<KeyframeNote> notes;
  for (const std::string& id : ids) {
    const ItemLocation at = TRY(find_clip(project, id));
    Track& track = *project.at_mut(at.track);
    TRY(require_unlocked(track));
    Clip clip = track.clips[at.index];
    if (clip.freezeFrame) continue;

    const double factor = clip.speed / speed;
    if (clip.speed != speed) {
      std::vector<std::string> paths;
      for (const auto& [path, keyframes] : clip.keyframes)
        if (std::any_of(keyframes.begin(), keyframes.end(), [](const Keyframe& k) { return k.time != Time{0}; }))
          paths.push_back(path);
      if (!paths.empty()) notes.push_back(KeyframeNote{id, std::move(paths), factor});
    }
    clip.keyframes = keyframe_editing::scaled(clip.keyframes, factor);
    const Time old_end = end_of(clip);
    clip.duration = length_playing(media_for(clip.duration, clip.speed), speed);
    clip.speed = speed;
    clip_tidy(clip);
    TRY(check_source(clip, project));

    const TimeRange range{clip.start, clip.duration};
    const Time new_end = end_of(clip);
    track.clips[at.index] = std::move(clip);
    if (ripple) {
      track_shift_clips(track, old_end, new_end - old_end, IdSet{id});
    } else if (!track_is_free(track, range, IdSet{id})) {
      return unexpected(
          EditError::overlap(fmt::format("at {}x clip {} would run into the next clip on \"{}\"; use ripple",
                                         message_number_text(speed), id, track.name)));
    }
    touched.insert(track.id);
  }
  for (const KeyframeNote& note : notes) context.warn(keyframe_note(note));

  const Time new_duration = length_playing(media_for(old_duration, old_speed), speed);
  if (!zoom_tracks.empty()) carry_zooms_speed_of(old_start, old_duration, new_duration, ripple, project, context);
  if (!ripple || new_duration == old_duration) return {};
  // The Zoom tracks were carried already; the ripple must not move them again.
  IdSet exclude = touched;
  exclude.insert(zoom_tracks.begin(), zoom_tracks.end());
  if (new_duration < old_duration)
    return ripple_remove(project, old_start + new_duration, old_duration - new_duration, touched, exclude, false,
                         context);
  return ripple_open(project, old_start + old_duration, new_duration - old_duration, touched, exclude, false, context);
}

}  // namespace corvelin::editing
