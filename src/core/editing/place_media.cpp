// placeMedia: the files of one take (camera, screen, microphone), or any imported files, put on the
// timeline at one time. Each file gives a picture clip and a sound clip as its role calls for, routed
// to the role's standard track (made when missing); the files of one take line up by their take
// offsets and are linked; sounds, stickers and pictures start with sensible settings.

#include "core/editing/place_media.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "core/editing/audio_levels.h"
#include "core/editing/clip_timing.h"
#include "core/editing/edit_operations.h"
#include "core/editing/track_editing.h"
#include "core/editing/transition_sounds.h"
#include "core/model/track_queries.h"
#include "core/text/path_parts.h"

namespace corvelin::editing {

namespace {

// The upper limit is inclusive, and the refusal message prints this same constant, so the check
// and its wording stay together.
constexpr double kMaxSpeed = 100;
// How long clips run when no duration is asked for and no file supplies one, as with a still or a
// file of unknown length: a photo placed at 1 s ends at 6 s.
constexpr Time kDefaultDuration{5 * Time::per_second};

EditError layout_track_refusal(const Track& track) {
  return EditError::invalid(
      fmt::format("\"{}\" holds layout regions, which follow the take's ripple edits; change them with "
                  "addLayoutRegion, setLayoutRegion, removeLayoutRegion or applyLayoutPreset",
                  track.name));
}

// A clip this command is about to add, and where.
struct Planned {
  // A kind and an index, not a pointer. route_track adds a new track at the end of its list, so
  // locations planned earlier still name the same tracks.
  TrackLocation track;
  Clip clip;
};

// Decides a file's sound when args.includeAudio isn't given. A role not named here brings its
// sound along, so a newly added role does too unless it is listed.
bool leaves_sound_out_by_default(MediaRole role) {
  return role == MediaRole::screen || role == MediaRole::broll || role == MediaRole::graphic ||
         role == MediaRole::sticker || role == MediaRole::image;
}

// The track for the explicitly named one of a single file.
Result<TrackLocation, EditError> explicit_track(const Project& project, const std::string& id, TrackKind kind) {
  // The layout check comes before the kind check, so that a layout track gets the message naming
  // the commands that do change it. A lock isn't looked at here: place_media tests it on the track
  // it ends up with.
  const std::optional<TrackLocation> location = project.location_of_track(id);
  if (!location) return unexpected(EditError::not_found(fmt::format("track {}", id)));
  const Track& track = *project.at(*location);
  if (track.kind == TrackKind::layout) return unexpected(layout_track_refusal(track));
  if (track.kind != kind)
    return unexpected(EditError::invalid(fmt::format("track {} is a {} track", id, word_of(track.kind))));
  return *location;
}

// Whether the range on the track is free of the project's clips and of those this command has already
// planned for that track.
bool free_with_planned(const Project& project, TrackLocation location, const TimeRange& range,
                       const std::vector<Planned>& planned) {
  // Planned clips aren't in the project yet, so they are gathered on a scratch track and put to
  // the same track_is_free test. Clips planned for other tracks don't count, even at the same
  // time.
  if (!track_is_free(*project.at(location), range, {})) return false;
  Track mine;
  for (const Planned& p : planned)
    if (p.track == location) mine.clips.push_back(p.clip);
  return track_is_free(mine, range, {});
}

}  // namespace

Result<TrackLocation, EditError> route_track(Project& project, MediaRole role, TrackKind kind, Time at, Time duration,
                                             bool avoid_overlap, EditContext& context) {
  return route_track(project, role, kind, at, duration, avoid_overlap, context, [](TrackLocation) { return true; });
}

Result<TrackLocation, EditError> route_track(Project& project, MediaRole role, TrackKind kind, Time at, Time duration,
                                             bool avoid_overlap, EditContext& context,
                                             const std::function<bool(TrackLocation)>& has_room) {
  const std::optional<std::string_view> name = track_name(role, kind);
  if (name) {
    // An unlocked standard track is returned at once, without consulting avoid_overlap or
    // has_room. A caller that can't accept an overlap must test the result itself, as place_media
    // does before it adds clips.
    const Track* standard = project.track_named(*name, kind);
    if (standard && !standard->locked) {
      if (std::optional<TrackLocation> location = project.location_of_track(standard->id)) return *location;
    }
  }

  const TrackList& list = project.tracks_of_kind(kind);  // read only: add_track below adds to it
  const TimeRange range{at, duration};
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i].locked) continue;
    const TrackLocation location{kind, i};
    // Without avoid_overlap the first unlocked track wins however full it is, and has_room isn't
    // asked.
    if (!avoid_overlap || (track_is_free(list[i], range, {}) && has_room(location))) return location;
  }

  AddTrackArgs args;
  args.kind = kind;
  if (name) args.name = std::string(*name);
  TRY(add_track(project, args, context));
  // The list refers to the project's own tracks, so its size now counts the one just added and the
  // last index is the new track.
  return TrackLocation{kind, list.size() - 1};
}

void place(Clip& clip, const MediaItem& item, std::optional<StickerAnchor> anchor, bool pop, const Project& project) {
  double scale = 1;
  if (anchor) {
    const double W = static_cast<double>(project.settings.width);
    const double H = static_cast<double>(project.settings.height);
    // A file of unknown size counts as canvas-sized: fit is then 1 and the scale comes out at 0.3,
    // from the height limit.
    const double w = item.width ? static_cast<double>(*item.width) : W;
    const double h = item.height ? static_cast<double>(*item.height) : H;
    Point position{0.5, 0.5};
    // A zero size on either side would end in a division by zero, so such a clip stays centred at
    // scale 1.
    if (W > 0 && H > 0 && w > 0 && h > 0) {
      const double fit = std::min(H / h, W / w);
      // Scale 1 is the file fitted whole inside the canvas, so the limits are divided by the
      // fitted size. For 500 x 500 on 1920 x 1080, fit is 2.16 and the limits are 0.926 (twice its
      // pixels), 0.3 (height) and 0.711 (width); 0.3 wins.
      scale = std::min({2 / fit, H * 0.3 / (h * fit), W * 0.4 / (w * fit)});
      // Half the drawn size as fractions of the canvas. A position names the clip's centre, so
      // these turn an edge into a centre: with hh = 0.15 the bottom anchors give y = 0.95 - 0.15 =
      // 0.8.
      const double hw = w * fit * scale / W * 0.5;
      const double hh = h * fit * scale / H * 0.5;
      // The side margin is 5 % of the canvas height, restated as a fraction of the width, so it
      // matches the top and bottom margins in pixels: 54 of 1920, or 0.028.
      const double mx = H * 0.05 / W;
      switch (*anchor) {
        case StickerAnchor::bottom: position = {0.5, 0.95 - hh}; break;
        case StickerAnchor::bottomLeft: position = {mx + hw, 0.95 - hh}; break;
        case StickerAnchor::bottomRight: position = {1 - mx - hw, 0.95 - hh}; break;
        case StickerAnchor::top: position = {0.5, hh + 0.05}; break;
        case StickerAnchor::topLeft: position = {mx + hw, hh + 0.05}; break;
        case StickerAnchor::topRight: position = {1 - mx - hw, hh + 0.05}; break;
        case StickerAnchor::center: position = {0.5, 0.5}; break;
        case StickerAnchor::lowerThird: position = {hw + 0.1, 0.9 - hh}; break;
      }
    }
    VideoProperties video;
    video.transform.position = position;
    video.transform.scale = scale;
    video.transform.rotation = 0;
    clip.video = std::move(video);
  } else if (!pop) {
    return;
  }
  if (pop) {
    // The pop is built on the scale worked out above, or on 1 without an anchor, so changing the
    // framing afterwards would leave these keyframes behind.
    std::vector<Keyframe> keyframes = sticker_anchor_pop(clip.duration, scale);
    if (!keyframes.empty()) clip.keyframes["video.transform.scale"] = std::move(keyframes);
  }
}

EditResult place_media(Project& project, const PlaceMediaArgs& args, EditContext& context) {
  if (args.mediaIDs.empty()) return unexpected(EditError::invalid("placeMedia needs at least one media ID"));
  if (args.at < Time{0}) return unexpected(EditError::invalid("clips can't start before 0"));
  // Written as a negated range test so that NaN, which fails both comparisons, is refused too.
  if (args.speed && !(*args.speed > 0 && *args.speed <= kMaxSpeed))
    return unexpected(EditError::invalid(fmt::format("speed must be between 0 and {}", kMaxSpeed)));

  std::vector<MediaItem> items;
  for (const std::string& id : args.mediaIDs) {
    const MediaItem* item = project.media_item(id);
    if (!item) return unexpected(EditError::not_found(fmt::format("media {}", id)));
    items.push_back(*item);
  }

  // Line the files of one take up by where each starts in it.
  const bool aligned = items.size() >= 2 && std::all_of(items.begin(), items.end(), [&](const MediaItem& m) {
                         return m.takeID && m.takeID == items.front().takeID;
                       });
  std::vector<Time> offsets;
  // Files that aren't all of one take get offset 0, so they all start at the requested source
  // start, or at 0.
  for (const MediaItem& m : items) offsets.push_back(aligned && m.takeOffset ? *m.takeOffset : Time{0});
  // By default the take is entered where its last file begins, the earliest moment they all cover.
  // Offsets 0, 0.5 and 0.2 give base 0.5 and source starts 0.5, 0 and 0.3.
  const Time base = args.sourceStart ? *args.sourceStart : *std::max_element(offsets.begin(), offsets.end());
  std::vector<Time> source_starts;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (base - offsets[i] < Time{0})
      return unexpected(EditError::invalid(fmt::format("{} starts {} later in the take than the requested source start",
                                                       items[i].path, display_text(offsets[i] - base))));
    source_starts.push_back(base - offsets[i]);
  }

  // How long the clips run: as asked, else as far as the shortest file goes.
  std::optional<std::size_t> shortest;
  std::optional<std::size_t> longest;
  // Reads the duration unchecked, so call it only for a file that got past the test at the top of
  // the loop below, as shortest and longest did. The result is media time, before speed.
  auto remaining = [&](std::size_t i) { return *items[i].duration - source_starts[i]; };
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i].kind == MediaKind::image || !items[i].duration) continue;
    if (!shortest || remaining(i) < remaining(*shortest)) shortest = i;
    if (!longest || remaining(i) > remaining(*longest)) longest = i;
  }
  Time duration = kDefaultDuration;
  if (args.duration)
    duration = *args.duration;
  else if (shortest)
    duration = Time::from_seconds(remaining(*shortest).seconds() / args.speed.value_or(1.0));
  if (duration <= Time{0}) return unexpected(EditError::invalid("nothing left to place after the source start"));

  const InsertMode mode = args.mode.value_or(InsertMode::place);
  std::vector<Planned> planned;
  // A track already given one of this command's clips has no room left for another over the same time.
  auto track_has_room = [&](TrackLocation location) {
    return free_with_planned(project, location, TimeRange{args.at, duration}, planned);
  };
  for (std::size_t i = 0; i < items.size(); ++i) {
    const MediaItem& item = items[i];
    std::vector<TrackKind> kinds;
    if (item.hasVideo || item.kind == MediaKind::image) kinds.push_back(TrackKind::video);
    if (item.hasAudio && args.includeAudio.value_or(!leaves_sound_out_by_default(item.role)))
      kinds.push_back(TrackKind::audio);

    for (TrackKind kind : kinds) {
      const std::optional<std::string>& named = kind == TrackKind::video ? args.videoTrackID : args.audioTrackID;
      TrackLocation location;
      // With several files the named tracks are ignored, not even checked for existence, and each
      // clip is routed by its role.
      if (args.mediaIDs.size() == 1 && named) {
        location = TRY(explicit_track(project, *named, kind));
      } else if (mode == InsertMode::place && kind == TrackKind::audio && track_name(item.role, kind) == "SFX") {
        location =
            TrackLocation{TrackKind::audio, free_sfx_track(args.at, duration, project, context, [&](std::size_t index) {
                            return track_has_room(TrackLocation{TrackKind::audio, index});
                          })};
      } else {
        location = TRY(route_track(project, item.role, kind, args.at, duration, mode == InsertMode::place, context,
                                   track_has_room));
      }
      // route_track passes over locked tracks, but a track named by the caller arrives here with
      // its lock untested.
      const Track& track = *project.at(location);
      if (track.locked) return unexpected(EditError::locked(fmt::format("track \"{}\" is locked", track.name)));

      Clip clip;
      clip.id = context.make_id("clip");
      clip.name = file_stem(item.path);
      clip.content = ClipContent::media(item.id);
      clip.start = args.at;
      clip.duration = duration;
      const bool image = item.kind == MediaKind::image;
      // A still has no running media, so the take's source start and the speed don't apply to it.
      clip.sourceStart = image ? Time{0} : source_starts[i];
      clip.speed = image ? 1.0 : args.speed.value_or(1.0);
      if (kind == TrackKind::video) {
        std::optional<StickerAnchor> anchor = args.anchor;
        if (!anchor && item.role == MediaRole::sticker) anchor = StickerAnchor::bottom;
        place(clip, item, anchor, args.pop.value_or(false), project);
      } else {
        clip.audio = audio_levels::placed_audio(item.role, track, project.settings);
      }
      planned.push_back(Planned{location, std::move(clip)});
    }
  }
  if (planned.empty()) return unexpected(EditError::invalid("none of those files has picture or sound to place"));

  // Counted in clips, not files: one camera file that gives both a picture and a sound is linked
  // as well.
  if (planned.size() >= 2) {
    const std::string group = context.make_id("lnk");
    for (Planned& p : planned) p.clip.linkGroup = group;
  }
  // All clips are checked against their files before the switch below starts to cut or push what
  // is on the timeline.
  for (const Planned& p : planned) TRY(check_source(p.clip, project));

  switch (mode) {
    case InsertMode::overwrite:
      // Clearing has to come before the clips are added at the end, or it would cut the new clips
      // themselves.
      for (const Planned& p : planned)
        track_clear(*project.at_mut(p.track), TimeRange{p.clip.start, p.clip.duration}, context);
      break;
    case InsertMode::insert: {
      IdSet named;
      for (const Planned& p : planned) named.insert(project.at(p.track)->id);
      // The insertion point need not be args.at, so the planned starts are moved to it before the
      // gap is opened there.
      const Time point = insertion_point(project, args.at, named, context);
      for (Planned& p : planned) p.clip.start = point;
      TRY(ripple_open(project, point, duration, named, IdSet{}, true, context));
      break;
    }
    case InsertMode::place: {
      // Against the tracks as they were, and against the clips placed before it by this command.
      std::vector<Planned> earlier;
      // Needed even after routing, since a standard or explicitly named track may come back busy.
      // Adding to earlier one by one also catches two clips of this command on one track.
      for (const Planned& p : planned) {
        const TimeRange range{p.clip.start, p.clip.duration};
        if (!free_with_planned(project, p.track, range, earlier)) {
          const Track& track = *project.at(p.track);
          return unexpected(EditError::overlap(fmt::format("\"{}\" already has a clip between {} and {}", track.name,
                                                           display_text(range.start), display_text(range.end()))));
        }
        earlier.push_back(p);
      }
      break;
    }
  }

  // Taken after the switch, which may have moved the starts, and before the loop below moves the
  // clips out.
  const Time first_end = planned.front().clip.start + duration;
  for (Planned& p : planned) {
    context.created_ids.push_back(p.clip.id);
    track_add(*project.at_mut(p.track), std::move(p.clip));
  }

  if (!args.duration && shortest) {
    // shortest and longest are set by the same files, so one being there means both are. The
    // warning is left out when the caller chose the duration, as the shortest file then didn't
    // decide it.
    const Time difference = remaining(*longest) - remaining(*shortest);
    if (difference > half_frame_tolerance(project))
      context.warn(fmt::format("Placed {} of the take, as far as {} goes ({} runs {:.3f} s longer), so it ends at {}.",
                               display_text(duration), last_path_component(items[*shortest].path),
                               last_path_component(items[*longest].path), difference.seconds(),
                               display_text(first_end)));
  }
  return {};
}

}  // namespace corvelin::editing
