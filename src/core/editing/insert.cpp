// Putting one clip on a track, and the checks shared by every edit that places a clip or changes what
// it plays: does its source window fit its media, may its content stand on the track, where does an
// insert really land, and which frames does a transition hold because a clip's media runs out.

#include <algorithm>
#include <cstdint>
#include <string>
#include <variant>

#include <fmt/format.h>

#include "core/editing/clip_timing.h"
#include "core/editing/edit_operations.h"
#include "core/editing/track_editing.h"
#include "core/kit/kit.h"
#include "core/model/track_queries.h"
#include "core/model/tri_state.h"
#include "core/theming/token_refs.h"

namespace corvelin::editing {

namespace {

// An insert that leaves a piece of a clip shorter than this on either side gets a warning. The
// comparisons are strict, so a piece of exactly 0.25 s is not reported.
constexpr Time kQuarterSecond{Time::per_second / 4};

// Returns the bare error, so the caller wraps it in unexpected.
EditError layout_track_refusal(const Track& track) {
  return EditError::invalid(
      fmt::format("\"{}\" holds layout regions, which follow the take's ripple edits; change them with "
                  "addLayoutRegion, setLayoutRegion, removeLayoutRegion or applyLayoutPreset",
                  track.name));
}

// Subtracts the smaller time from the larger, so the result is never negative whichever side of
// the insert time an edge lies on.
Time distance(Time a, Time b) { return a > b ? a - b : b - a; }

// A time of the media, seen from the timeline: divided by the clip's speed, on the 48 kHz grid.
Time at_clip_speed(Time media_time, double speed) { return Time::from_seconds(media_time.seconds() / speed); }

}  // namespace

// Duration and speed are checked for every clip, whatever its content. The media window is checked
// after that, with one frame of tolerance at both ends. Media missing from the project passes
// here, because check_content is what refuses it.
EditResult check_source(const Clip& clip, const Project& project) {
  if (clip.duration <= Time{0})
    return unexpected(EditError::invalid(fmt::format("clip {} would have no duration", clip.id)));
  // Written as a negation so that NaN is refused too: NaN > 0 is false, while a test for speed <=
  // 0 would let it through.
  if (!(clip.speed > 0)) return unexpected(EditError::invalid(fmt::format("clip {} needs a speed above 0", clip.id)));
  const MediaContent* media = clip.content.as_media();
  // Content without media has no window to check, and looped clips and clips with held edges may
  // run outside theirs. They have still had to pass the two checks above.
  if (!media || flag_or(clip.loop, false) || flag_or(clip.holdEdges, false)) return {};

  const Time frame = frame_length(project);
  // Compared before the media item is looked up, so stills and media of unknown length are held to
  // it as well. Exactly one frame early passes; at 30 fps that is 23,520,000 flicks. The message
  // gives the whole distance before the beginning, not the excess over the tolerance.
  if (clip.sourceStart < Time{0} - frame)
    return unexpected(EditError::invalid(
        fmt::format("clip {} would start {} before the beginning of its media. Set holdEdges on it to hold its "
                    "first frame there, or trim it",
                    clip.id, display_text(Time{0} - clip.sourceStart))));

  const MediaItem* item = project.media_item(media->mediaID);
  // Without a known end there is nothing to overrun, so a missing item, a still or an item with no
  // duration passes.
  if (!item || item->kind == MediaKind::image || !item->duration) return {};
  // A freeze frame shows a single moment, so its duration uses up no media. Other clips need their
  // start plus the media they play: 5.5 s at speed 2 from 0 needs media up to 11 s.
  const Time needed = clip.freezeFrame ? clip.sourceStart : clip.sourceStart + source_span(clip);
  if (needed > *item->duration + frame)
    return unexpected(EditError::invalid(
        fmt::format("clip {} needs media up to {} but the file is {} long. Set holdEdges on it to hold its last "
                    "frame past the end, or trim it",
                    clip.id, display_text(needed), display_text(*item->duration))));
  return {};
}

// Refuses on the first problem found, in this order: kind of content, presence of the media, fit
// with the track, then the values of the look effects.
EditResult check_content(const Clip& clip, const Track& track, const Project& project) {
  // Regions are refused whatever track was given, even one of their own kind, because they are
  // added through their own commands.
  if (std::holds_alternative<LayoutRegion>(clip.content.value))
    return unexpected(
        EditError::invalid("a layout region goes on the Layout track: addLayoutRegion or applyLayoutPreset"));
  if (std::holds_alternative<ZoomRegion>(clip.content.value))
    return unexpected(EditError::invalid("a zoom region goes on the Zoom track: addZoom or zoomToWords"));

  if (const MediaContent* media = clip.content.as_media()) {
    const MediaItem* item = project.media_item(media->mediaID);
    // Comes before the checks on the track's kind, which read through item and need it to be
    // non-null.
    if (!item) return unexpected(EditError::not_found(fmt::format("media {}", media->mediaID)));
    // A still counts as a picture by its kind, even where hasVideo isn't set on it.
    if (track.kind == TrackKind::video && !(item->hasVideo || item->kind == MediaKind::image))
      return unexpected(EditError::invalid(
          fmt::format("{} has no picture, so it can't go on video track \"{}\"", item->path, track.name)));
    if (track.kind == TrackKind::audio && !item->hasAudio)
      return unexpected(EditError::invalid(
          fmt::format("{} has no sound, so it can't go on audio track \"{}\"", item->path, track.name)));
  } else if (track.kind == TrackKind::audio) {
    return unexpected(EditError::invalid(fmt::format("audio track \"{}\" can only hold media clips", track.name)));
  }

  if (clip.video) {
    // Holds the first problem found and skips the later checks once it is set. With a bad glow and
    // a bad spotlight, the message speaks of the glow alone.
    std::optional<std::string> problem;
    if (clip.video->glow) problem = clip.video->glow->problem();
    if (!problem && clip.video->spotlight) problem = clip.video->spotlight->problem();
    if (!problem && clip.video->cameraMove) problem = clip.video->cameraMove->problem();
    if (problem) return unexpected(EditError::invalid(fmt::format("clip {}: {}", clip.id, *problem)));
  }
  return {};
}

// Works on its own copy of the clip and runs the checks before it touches a track. Their order
// decides which refusal is reported when several apply. After a success the new identifier is in
// context.created_ids.
EditResult insert_clip(Project& project, const InsertClipArgs& args, EditContext& context) {
  Clip clip = args.clip;
  // Done before the checks, so they judge the clip in the form in which it will be stored.
  if (KitRef::of(project.metadata)) new_clip_on_kit_project(clip);

  const std::optional<TrackLocation> location = project.location_of_track(args.trackID);
  if (!location) return unexpected(EditError::not_found(fmt::format("track {}", args.trackID)));
  const Track& track = *project.at(*location);
  if (track.kind == TrackKind::layout) return unexpected(layout_track_refusal(track));
  if (track.locked) return unexpected(EditError::locked(fmt::format("track \"{}\" is locked", track.name)));
  // The set covers tracks as well as clips, so a clip can't take the identifier of a track either.
  if (project.all_ids().contains(clip.id))
    return unexpected(EditError::invalid(fmt::format("ID {} is already in use", clip.id)));
  if (clip.start < Time{0}) return unexpected(EditError::invalid("clips can't start before 0"));
  // Content goes before source: check_source lets missing media pass, so it relies on this call to
  // report it.
  TRY(check_content(clip, track, project));
  TRY(check_source(clip, project));

  // With no mode given the clip is placed, which refuses an occupied range instead of changing the
  // clips already there.
  switch (args.mode.value_or(InsertMode::place)) {
    case InsertMode::place:
      if (!track_is_free(track, TimeRange{clip.start, clip.duration}, {}))
        return unexpected(EditError::overlap(fmt::format("\"{}\" already has a clip between {} and {}", track.name,
                                                         display_text(clip.start), display_text(end_of(clip)))));
      break;
    case InsertMode::overwrite:
      // Makes room by cutting away what lies in the range. Overwriting 3 to 5 on a track with
      // clips at 0-4 and 4-8 leaves 0-3 and 5-8.
      track_clear(*project.at_mut(*location), TimeRange{clip.start, clip.duration}, context);
      break;
    case InsertMode::insert: {
      const IdSet named{args.trackID};
      // The start is settled before the gap is opened, so that gap and clip begin at the same
      // time. An insert of 2 s at 4.01 beside a cut at 4 moves to 4, and the clip that was at 4-8
      // goes to 6-10.
      clip.start = insertion_point(project, clip.start, named, context);
      TRY(ripple_open(project, clip.start, clip.duration, named, IdSet{}, true, context));
      break;
    }
  }

  // Copied first, because the clip is moved into the track on the next line.
  std::string id = clip.id;
  track_add(*project.at_mut(*location), std::move(clip));
  context.created_ids.push_back(std::move(id));
  return {};
}

// Moves the time to the nearest clip edge within half a frame. If there is none it returns the
// time unchanged and warns about short pieces that the insert would cut off. Nothing in the
// project changes here.
Time insertion_point(const Project& project, Time at, const IdSet& named, EditContext& context) {
  bool take = false;
  for (const std::string& id : named) {
    const Track* track = project.track(id);
    // One named track with ripple mode cut is enough to bring the edges of the other unlocked cut
    // tracks into the search.
    if (track && track->rippleMode == RippleMode::cut) take = true;
  }

  std::vector<const Clip*> candidates;
  // Only video and audio tracks are searched, so the edges of zoom and layout regions attract
  // nothing.
  for (const TrackList* list : {&project.videoTracks, &project.audioTracks}) {
    for (const Track& track : *list) {
      if (track.locked) continue;
      if (!named.contains(track.id) && !(take && track.rippleMode == RippleMode::cut)) continue;
      for (const Clip& clip : track.clips) candidates.push_back(&clip);
    }
  }
  // Also guarantees that nearest holds a value when it is read below.
  if (candidates.empty()) return at;

  std::optional<Time> nearest;
  for (const Clip* clip : candidates) {
    for (Time edge : {clip->start, end_of(*clip)})
      if (!nearest || distance(edge, at) < distance(*nearest, at)) nearest = edge;
  }
  // Returns before the warnings, since an insert on an edge cuts no short piece off that clip. At
  // 30 fps half a frame is about 16.67 ms, so 2.1 moves to an edge at 2.09 but not to one at 2.
  if (distance(*nearest, at) <= half_frame_tolerance(project)) return *nearest;

  // Remembers edge times, not clips, so picture and sound clips that start together give one
  // warning between them.
  std::vector<Time> noted;
  auto is_noted = [&](Time t) { return std::find(noted.begin(), noted.end(), t) != noted.end(); };
  for (const Clip* clip : candidates) {
    const Time start = clip->start;
    const Time end = end_of(*clip);
    // A clip that merely touches the time isn't cut by the insert.
    if (!(start < at && at < end)) continue;
    if (at - start < kQuarterSecond && !is_noted(start)) {
      noted.push_back(start);
      context.warn(fmt::format(
          "Inserting at {} leaves a {:.3f} s piece of clip {} before the inserted time: it "
          "starts at {}. Insert at {} to move the whole clip after it.",
          display_text(at), (at - start).seconds(), clip->id, display_text(start), editing::json_seconds(start)));
      // One warning is enough for a clip that is short on both sides: for 2-2.2 with an insert at
      // 2.1, just the piece before is mentioned.
      continue;
    }
    if (end - at < kQuarterSecond && !is_noted(end)) {
      noted.push_back(end);
      context.warn(
          fmt::format("Inserting at {} leaves a {:.3f} s piece of clip {} after the inserted time: it "
                      "ends at {}. Insert at {} to keep the whole clip before it.",
                      display_text(at), (end - at).seconds(), clip->id, display_text(end), editing::json_seconds(end)));
    }
  }
  return at;
}

// Looks at the two sides of the cut separately and returns up to two sentences. A transition that
// lacks one of its clips, or whose clips aren't both on this track, gives none.
std::vector<std::string> held_frames(const Transition& transition, const Track& track, const Project& project) {
  std::vector<std::string> notes;
  if (!transition.fromClipID || !transition.toClipID) return notes;
  const Clip* outgoing = nullptr;
  const Clip* incoming = nullptr;
  for (const Clip& clip : track.clips) {
    if (!outgoing && clip.id == *transition.fromClipID) outgoing = &clip;
    if (!incoming && clip.id == *transition.toClipID) incoming = &clip;
  }
  if (!outgoing || !incoming) return notes;

  // The transition lies half on each side of the cut, so each clip has to supply this much time
  // beyond its own edge.
  const Time half{transition.duration.flicks / 2};
  const std::string_view type = word_of(transition.type);

  if (!outgoing->freezeFrame && !flag_or(outgoing->holdEdges, false)) {
    if (const std::optional<Time> limit = project.source_limit(*outgoing)) {
      // Counted in media time: what the clip plays, plus half the transition at its speed, less
      // the media there is. A 2 s clip at speed 2 from 6 s in 10 s of media, with a 1 s
      // transition, gives 6 - 10 + 4 + 1 = 1 s, which is 0.5 s on the timeline.
      const Time overrun = outgoing->sourceStart - *limit + source_span(*outgoing) +
                           Time::from_seconds(half.seconds() * outgoing->speed);
      // Time{1} is a single flick. Zero or less means the media lasts through the transition.
      if (overrun >= Time{1})
        notes.push_back(fmt::format("{} has no frames after its end, so its last frame holds for {} of the {}.",
                                    name_of(*outgoing, project.media),
                                    seconds_text(at_clip_speed(overrun, outgoing->speed)), type));
    }
  }

  const MediaContent* media = incoming->content.as_media();
  const MediaItem* item = media ? project.media_item(media->mediaID) : nullptr;
  const bool image = item && item->kind == MediaKind::image;
  if (media && !image && !incoming->freezeFrame && !flag_or(incoming->holdEdges, false)) {
    // The media begins at 0, so sourceStart is all there is to play before the cut. At speed 2
    // with sourceStart 0.5 s and a 1 s transition, 1 - 0.5 = 0.5 s of media is lacking, shown as
    // 0.25 s.
    const Time need = Time::from_seconds(half.seconds() * incoming->speed) - incoming->sourceStart;
    if (need >= Time{1})
      notes.push_back(fmt::format("{} has no frames before its start, so its first frame holds for {} of the {}.",
                                  name_of(*incoming, project.media), seconds_text(at_clip_speed(need, incoming->speed)),
                                  type));
  }
  return notes;
}

}  // namespace corvelin::editing
