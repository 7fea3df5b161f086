/*
 * Puts a recording that was synced to a take on the timeline beside the take's own clips, and
 * chooses which angle of a take is seen over a range. `place` picks one reference track, measures
 * which stretch of each clip the recording covers, and only then cuts, links and adds clips
 * stretch by stretch. `show_angle` cuts the take's tracks at both ends of the range and then
 * enables or disables whole clips. Both edit the project directly and record new ids in the
 * context. Cuts and added tracks change the lists that clips and tracks live in, so the code
 * carries ids across them and looks things up again.
 */
#include "core/joins/synced_placement.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/editing/audio_levels.h"
#include "core/editing/clip_lookup.h"
#include "core/editing/edit_operations.h"
#include "core/editing/track_editing.h"
#include "core/model/track_queries.h"
#include "core/numeric/saturating.h"
#include "core/text/path_parts.h"
#include "core/text/unicode_text.h"

namespace corvelin::synced_placement {

namespace {

// An overlap of up to this much at one edge is rounding at a cut, not a clash.
constexpr std::int64_t kCutSlack = 705'599;
// Half a second. A clip that the file covers only in part needs at least this much overlap to get
// a piece; a clip covered whole is exempt.
constexpr Time kShortestPartial{Time::per_second / 2};

// The frame arithmetic below divides by the frame rate; settings validation keeps it positive, but
// replays and previews of an unvalidated project still get here.
Result<void, EditError> require_positive_frame_rate(const Project& project) {
  if (project.settings.frameRate.positive()) return {};
  return unexpected(EditError::invalid("frame rate must be positive"));
}

// Whether the clip stands in the way of [start, end): it overlaps by more than the cut slack, or one
// of the two lies inside the other.
bool meets(const Clip& clip, Time start, Time end) {
  const Time clip_end = end_of(clip);
  const Time overlap = std::min(clip_end, end) - std::max(clip.start, start);
  // Negative when the two are apart and 0 when they just touch. The slack is one flick less than a
  // millisecond, so an overlap of a full millisecond counts.
  if (overlap.flicks > kCutSlack) return true;
  // Something shorter than the slack can't overlap by more than it, so containment is tested
  // separately: a 0.5 ms clip in the middle of a 2 s range is still in the way.
  if (clip.start <= start && clip_end >= end) return true;
  return clip.start >= start && clip_end <= end;
}

// An empty name counts as none, so a message has something to show.
std::string name_or_id(const Clip& clip) { return clip.name && !clip.name->empty() ? *clip.name : clip.id; }

// The id must be that of a track in the project, because the lookup is used untested. Fetch the
// reference again after adding a track.
Track& track_with_id(Project& project, const std::string& id) {
  return *project.at_mut(*project.location_of_track(id));
}

// Cuts the clip at `at` with blade, naming only that clip (its linked partners are cut with it).
Result<void, EditError> cut(Project& project, const std::string& clip_id, Time at, EditContext& context) {
  BladeArgs args;
  args.at = at;
  args.clipIDs = std::vector<std::string>{clip_id};
  return editing::blade(project, args, context);
}

// What placeSynced needs of the synced file, copied before the project changes.
struct SyncedFile {
  std::string id;
  std::string path;
  MediaRole role = MediaRole::other;
  std::string take;
  // The take time at which this file's media begins; 0 when the media item has no offset. Offsets
  // of two files in a take can be subtracted to line them up.
  Time offset;
  Time duration;
  // Decides the path in `place`: a file with a picture goes on an angle track, even if it has
  // sound too, and one without goes on a sound track.
  bool picture = false;
};

// Where the take lies on the timeline. It holds ids so that it outlasts the cuts; `index` is the
// position within the tracks of its kind at the time of the search.
struct Reference {
  std::string track_id;
  TrackKind kind = TrackKind::video;
  std::size_t index = 0;
  struct Piece {
    std::string clip_id;
    Time offset;  // the take offset of the clip's file
  };
  // In track order, and not empty in a reference that `reference_clips` returns.
  std::vector<Piece> clips;
};

// The part of one reference clip that the synced file covers, in timeline time. `clip_id` is the
// clip before cutting; `isolate` gives the id of the piece that remains.
struct Stretch {
  std::string clip_id;
  Time start;
  Time length;
  Time d;  // the synced file's media time at timeline time t is t + d
};

// The take's track and its clips to line the synced file up with: the first video track holding the
// take's camera file, else the first video track, else the first audio track holding any other file of
// the take.
Result<Reference, EditError> reference_clips(const Project& project, const SyncedFile& file) {
  // The keys are views of the ids in the project's media, which this function doesn't change. The
  // synced file itself is left out, so it can't serve as its own reference.
  std::unordered_map<std::string_view, const MediaItem*> others;
  for (const MediaItem& m : project.media)
    if (m.takeID == file.take && m.id != file.id) others.try_emplace(m.id, &m);
  // Null for a clip that plays no media file and for a file outside the take.
  const auto file_of = [&](const Clip& clip) -> const MediaItem* {
    const MediaContent* media = clip.content.as_media();
    if (!media) return nullptr;
    const auto found = others.find(media->mediaID);
    return found == others.end() ? nullptr : found->second;
  };
  // Stops at the first track with a fitting clip, so the reference clips all come from one track.
  const auto search = [&](const TrackList& tracks, TrackKind kind, bool cameras_only) -> std::optional<Reference> {
    for (std::size_t i = 0; i < tracks.size(); ++i) {
      Reference ref{tracks[i].id, kind, i, {}};
      for (const Clip& clip : tracks[i].clips) {
        const MediaItem* item = file_of(clip);
        // In the camera search, other files of the take on the same track are passed over. A
        // missing offset counts as 0.
        if (item && (!cameras_only || item->role == MediaRole::camera))
          ref.clips.push_back({clip.id, item->takeOffset.value_or(Time{0})});
      }
      if (!ref.clips.empty()) return ref;
    }
    return std::nullopt;
  };
  if (auto ref = search(project.videoTracks, TrackKind::video, true)) return *ref;
  if (auto ref = search(project.videoTracks, TrackKind::video, false)) return *ref;
  if (auto ref = search(project.audioTracks, TrackKind::audio, false)) return *ref;
  return unexpected(
      EditError::invalid("nothing from its take is on the timeline to line it up with; place the camera take first"));
}

// Cuts the reference clip down to [start, start + length) and gives the piece's identifier.
Result<std::string, EditError> isolate(Project& project, const Reference& ref, const Stretch& stretch,
                                       EditContext& context) {
  const Time start = stretch.start;
  const Time end = stretch.start + stretch.length;
  const Clip* clip = project.clip(stretch.clip_id);
  if (!clip) return unexpected(EditError::not_found(fmt::format("clip {}", stretch.clip_id)));
  // The end is cut first, while the start is still part of the clip with this id. For a 2-7 s
  // stretch of a 0-10 s clip the cuts fall at 7 s and then at 2 s. An edge that already lies at
  // the clip's own edge needs no cut.
  if (end < end_of(*clip)) TRY(cut(project, stretch.clip_id, end, context));
  // Looked up again, since the cut may have changed the list the pointer led into.
  clip = project.clip(stretch.clip_id);
  if (clip && clip->start < start) TRY(cut(project, stretch.clip_id, start, context));
  const Track& track = track_with_id(project, ref.track_id);
  // The piece is found by time instead of id, because a cut at the start leaves two clips and only
  // one can have the old id.
  for (const Clip& c : track.clips) {
    if (start < c.start || start >= end_of(c)) continue;
    // The clip covering the start must match the stretch to the flick. If it doesn't, the search
    // ends and the error below is returned.
    if (c.start == start && c.duration == stretch.length) return c.id;
    break;
  }
  return unexpected(EditError::invalid(
      fmt::format("couldn't cut \"{}\" at {} and {}", track.name, display_text(start), display_text(end))));
}

// The video track a picture goes on: the named one, or a new "Angle n" track right above the reference.
Result<std::string, EditError> angle_track(Project& project, const std::optional<std::string>& named,
                                           const Reference& ref, EditContext& context) {
  if (named) {
    // A named track is used as it is, wherever it lies, provided it is an unlocked video track.
    const TrackLocation where = TRY(editing::require_track(project, *named, false));
    const Track& track = *project.at(where);
    if (where.kind != TrackKind::video)
      return unexpected(
          EditError::invalid(fmt::format("\"{}\" is a sound track; a picture needs a video track", track.name)));
    TRY(editing::require_unlocked(track));
    return track.id;
  }
  // Takes the first free number, ignoring case: with "angle 2" and "Angle 3" present the new track
  // is "Angle 4".
  std::int64_t n = 2;
  const auto taken = [&](std::int64_t k) {
    const std::string name = fmt::format("angle {}", k);
    return std::any_of(project.videoTracks.begin(), project.videoTracks.end(),
                       [&](const Track& t) { return case_insensitive_eq(t.name, name); });
  };
  while (taken(n)) ++n;
  AddTrackArgs args;
  args.kind = TrackKind::video;
  args.name = fmt::format("Angle {}", n);
  // A higher index lies further up, which `show_angle` relies on when it looks for angles above
  // the camera. A sound reference gives no place in the picture, so the track then goes on top.
  const std::size_t at = ref.kind == TrackKind::video ? ref.index + 1 : project.videoTracks.size();
  args.index = static_cast<std::int64_t>(at);
  TRY(editing::add_track(project, args, context));
  // Adding the track put its id last in the list; it is copied here before anything else is
  // created.
  const std::string id = context.created_ids.back();
  track_with_id(project, id).rippleMode = RippleMode::cut;
  return id;
}

// The audio track a sound-only file goes on: the named one, else the Mic track, else the first cut
// track that isn't the system audio.
Result<std::string, EditError> sound_track(const Project& project, const std::optional<std::string>& named) {
  if (named) {
    // The lock is not tested here; `place` does that for a named and a found track alike.
    const TrackLocation where = TRY(editing::require_track(project, *named, false));
    const Track& track = *project.at(where);
    if (where.kind != TrackKind::audio)
      return unexpected(
          EditError::invalid(fmt::format("\"{}\" is a video track; sound needs a sound track", track.name)));
    return track.id;
  }
  // A pass of its own, so a Mic track further down wins over an earlier cut track.
  for (const Track& t : project.audioTracks)
    if (case_insensitive_eq(t.name, "Mic")) return t.id;
  for (const Track& t : project.audioTracks)
    if (t.rippleMode == RippleMode::cut && !case_insensitive_eq(t.name, "System audio")) return t.id;
  return unexpected(EditError::invalid("there's no Mic track for the sound; name one with trackID"));
}

// Takes the camera's own sound for [start, start + length) off the destination and puts it, linked and
// muted, on the "Camera sound" track, so the synced file plays in its place.
Result<void, EditError> move_take_sound(Project& project, const std::string& destination_id, Time start, Time length,
                                        const std::string& group, std::optional<std::string>& camera_sound_id,
                                        EditContext& context) {
  const Time end = start + length;
  {
    // The whole range is checked before anything is split or moved. A clip counts as the take's
    // own sound when it is in the reference piece's link group; anything else in the way is
    // refused.
    const Track& destination = track_with_id(project, destination_id);
    for (const Clip& c : destination.clips) {
      if (!meets(c, start, end) || c.linkGroup == group) continue;
      return unexpected(EditError::overlap(
          fmt::format("\"{}\" already has {} between {} and {}, which isn't the take's own sound", destination.name,
                      name_or_id(c), display_text(c.start), display_text(end_of(c)))));
    }
  }

  std::vector<Clip> moved;
  {
    Track& destination = track_with_id(project, destination_id);
    // Sound that reaches past the range keeps its outer parts: from a 0-10 s clip and a 2-5 s
    // range, 0-2 s and 5-10 s stay on the destination.
    for (Time at : {start, end}) track_split(destination, at, context);
    IdSet removed;
    std::vector<Clip> kept;
    for (Clip& c : destination.clips) {
      if (c.start >= start && end_of(c) <= end) {
        // The id is noted before the clip is moved from, as it can't be relied on afterwards.
        removed.insert(c.id);
        moved.push_back(std::move(c));
      } else {
        kept.push_back(std::move(c));
      }
    }
    destination.clips = std::move(kept);
    // A transition naming a clip that has left would otherwise point at nothing on this track.
    track_remove_transitions_referencing(destination, removed);
  }

  // The caller keeps this id from one stretch to the next, so the track is searched for or made
  // once and then reused.
  if (!camera_sound_id) {
    for (const Track& t : project.audioTracks)
      if (case_insensitive_eq(t.name, "Camera sound")) {
        camera_sound_id = t.id;
        break;
      }
    if (!camera_sound_id) {
      AddTrackArgs args;
      args.kind = TrackKind::audio;
      args.name = "Camera sound";
      // Directly after the destination in the list of audio tracks.
      args.index = static_cast<std::int64_t>(project.location_of_track(destination_id)->index + 1);
      TRY(editing::add_track(project, args, context));
      camera_sound_id = context.created_ids.back();
      // Muting and the ripple mode are set on a newly made track only; one found by name keeps its
      // own settings.
      Track& made = track_with_id(project, *camera_sound_id);
      made.muted = true;
      made.rippleMode = RippleMode::cut;
    }
  }
  // Taken after the track may have been added, since adding to the list can move the tracks in it.
  Track& camera_sound = track_with_id(project, *camera_sound_id);
  TRY(editing::require_unlocked(camera_sound));
  for (Clip& c : moved) {
    // Puts the moved sound in the group of the picture piece it belongs to.
    c.linkGroup = group;
    const Time c_end = end_of(c);
    // Clips moved a moment ago are on the track by now, so this also tests the moved clips against
    // each other.
    if (std::any_of(camera_sound.clips.begin(), camera_sound.clips.end(),
                    [&](const Clip& other) { return meets(other, c.start, c_end); }))
      return unexpected(EditError::overlap(fmt::format("\"{}\" already has a clip between {} and {}", camera_sound.name,
                                                       display_text(c.start), display_text(c_end))));
    track_add(camera_sound, std::move(c));
  }
  return {};
}

}  // namespace

Result<void, EditError> place(Project& project, const PlaceSyncedArgs& args, EditContext& context) {
  SyncedFile file;
  {
    // The pointer into the project's media stays within this block; what is needed later is copied
    // into `file`.
    const MediaItem* item = project.media_item(args.mediaID);
    if (!item) return unexpected(EditError::not_found(fmt::format("media {}", args.mediaID)));
    if (!item->takeID)
      return unexpected(EditError::invalid(
          fmt::format("{} isn't synced to a take yet; nimbrello sync \"{}\" lines it up with the camera by sound",
                      item->path, item->path)));
    // A length is needed to work out the covered stretch, and a still image or a file with neither
    // picture nor sound has nothing to line up.
    if (!item->duration || *item->duration <= Time{0} || item->kind == MediaKind::image ||
        (!item->hasVideo && !item->hasAudio))
      return unexpected(EditError::invalid(fmt::format("{} has no picture or sound to place", item->path)));
    file = SyncedFile{item->id,        item->path,    item->role, *item->takeID, item->takeOffset.value_or(Time{0}),
                      *item->duration, item->hasVideo};
  }
  // A single clip of the file on any video or audio track is enough to refuse, so placing twice
  // can't double it.
  for (const Track* track : project.video_and_audio_tracks())
    for (const Clip& c : track->clips)
      if (const MediaContent* m = c.content.as_media(); m && m->mediaID == file.id)
        return unexpected(EditError::invalid(
            fmt::format("{} is already on the timeline; remove its clips to place it again", file.path)));

  const Reference ref = TRY(reference_clips(project, file));
  // The reference clips get cut and linked, so a locked reference track is refused before any
  // change.
  TRY(editing::require_unlocked(*project.track(ref.track_id)));
  TRY(require_positive_frame_rate(project));
  const Time frame = project.settings.frameRate.frame_duration();
  const double frame_flicks = static_cast<double>(frame.flicks);

  // Every stretch is measured before the first cut, because cutting changes the clips they are
  // measured from.
  std::vector<Stretch> stretches;
  for (const Reference::Piece& piece : ref.clips) {
    const Clip& clip = *project.clip(piece.clip_id);
    // The shift between timeline and media time is constant only at normal speed. Such a clip is
    // skipped with a warning and the others are still placed.
    if (clip.speed != 1 || clip.freezeFrame) {
      context.warn(fmt::format("Left {} alone: {} only lines up with clips playing at normal speed.", name_or_id(clip),
                               file.path));
      continue;
    }
    // Timeline to camera media to take time to file media. With a camera offset of 3 s, a source
    // start of 10 s, a clip start of 20 s and a file offset of 5 s, d is 3 + 10 - 20 - 5 = -12 s:
    // at 20 s on the timeline the file plays its 8 s mark.
    const Time d = piece.offset + clip.sourceStart - clip.start - file.offset;
    // Where the file's media time is 0. With d = -12 s a 30 s file covers 12 s to 42 s of the
    // timeline.
    const Time file_start = Time{0} - d;
    const Time file_end = file.duration - d;
    const Time clip_end = end_of(clip);
    const bool late_start = file_start > clip.start;
    const bool early_end = file_end < clip_end;
    Time start = late_start ? file_start : clip.start;
    Time end = early_end ? file_end : clip_end;
    // An edge set by the file is brought to a frame inside what it covers, the start upwards and
    // the end downwards. At 30 frames a second, 12.01 s is frame 360.3 and becomes 361, and an end
    // at 42.01 s becomes frame 1260. The clip's own edges are left alone, even off the frame grid.
    // Saturating arithmetic holds extreme times at the limit instead of overflowing.
    if (late_start)
      start = Time{saturating_mul(
          saturating_cast<std::int64_t>(std::ceil(static_cast<double>(start.flicks) / frame_flicks)), frame.flicks)};
    if (early_end)
      end = Time{
          saturating_mul(saturating_floor<std::int64_t>(static_cast<double>(end.flicks) / frame_flicks), frame.flicks)};
    // Negative when the file and the clip don't overlap, which the test below drops.
    const Time length = end - start;
    const bool whole = !late_start && !early_end;
    // 0.3 s of overlap at the edge of a longer clip is skipped, but a 0.3 s clip that the file
    // covers whole gets its piece.
    if (length >= frame && (length >= kShortestPartial || whole))
      stretches.push_back(Stretch{clip.id, start, length, d});
  }
  if (stretches.empty())
    return unexpected(EditError::invalid(fmt::format("{} doesn't overlap any of the take's clips on \"{}\"", file.path,
                                                     project.track(ref.track_id)->name)));

  // Chosen at the first stretch and kept, so the pieces share one destination and one camera sound
  // track.
  std::optional<std::string> destination_id;
  std::optional<std::string> camera_sound_id;
  for (const Stretch& stretch : stretches) {
    const std::string piece_id = TRY(isolate(project, ref, stretch, context));
    std::string group;
    {
      Track& reference = track_with_id(project, ref.track_id);
      Clip& piece = reference.clips[*track_index_of_clip(reference, piece_id)];
      // An existing group is reused, because the camera's sound is recognised by it in
      // `move_take_sound`. Only a piece without one gets a new group.
      if (!piece.linkGroup) piece.linkGroup = context.make_id("lnk");
      group = *piece.linkGroup;
    }
    // Read only until the destination is chosen: adding a track or moving sound may move the clip
    // it refers to.
    const Clip& piece = *project.clip(piece_id);

    Clip clip;
    clip.id = context.make_id("clip");
    clip.name = file_stem(file.path);
    clip.content = ClipContent::media(file.id);
    clip.start = piece.start;
    clip.duration = piece.duration;
    // The file's media time at the piece's start: for a piece at 20 s with d = -12 s, the clip
    // starts 8 s into the file.
    clip.sourceStart = piece.start + stretch.d;
    clip.linkGroup = group;

    if (file.picture) {
      if (piece.video) {
        // Only the opacity, the layout and each format's transform and hidden flag are taken from
        // the reference piece, so the angle sits in the same place in the frame. Its other picture
        // settings stay behind.
        VideoProperties video;
        video.opacity = piece.video->opacity;
        video.layoutPreset = piece.video->layoutPreset;
        for (const auto& [format, over] : piece.video->formatOverrides) {
          FormatOverride kept;
          kept.transform = over.transform;
          kept.hidden = over.hidden;
          video.formatOverrides.emplace(format, std::move(kept));
        }
        clip.video = std::move(video);
      }
      // Runs for the first stretch only; calling it again would make another angle track each
      // time.
      if (!destination_id) destination_id = TRY(angle_track(project, args.trackID, ref, context));
    } else {
      if (!destination_id) destination_id = TRY(sound_track(project, args.trackID));
      TRY(editing::require_unlocked(track_with_id(project, *destination_id)));
      // Has to come before the test for a free place below, which the take's own sound would
      // otherwise fail.
      TRY(move_take_sound(project, *destination_id, clip.start, clip.duration, group, camera_sound_id, context));
      clip.audio = audio_levels::placed_audio(file.role, track_with_id(project, *destination_id), project.settings);
    }

    TRY(editing::check_source(clip, project));
    Track& destination = track_with_id(project, *destination_id);
    // For a picture this is the first look at what already lies on a named track; for sound, the
    // range has just been cleared.
    if (!track_is_free(destination, TimeRange{clip.start, clip.duration}, {}))
      return unexpected(EditError::overlap(fmt::format("\"{}\" already has a clip between {} and {}", destination.name,
                                                       display_text(clip.start), display_text(end_of(clip)))));
    // Recorded before the next line moves the clip away along with its id.
    context.created_ids.push_back(clip.id);
    track_add(destination, std::move(clip));
  }
  return {};
}

Result<void, EditError> show_angle(Project& project, const ShowAngleArgs& args, EditContext& context) {
  const TrackLocation chosen = TRY(editing::require_track(project, args.trackID, false));
  // A copy, as the name is still needed for the warning after the cuts.
  const std::string chosen_name = project.at(chosen)->name;
  if (chosen.kind != TrackKind::video)
    return unexpected(
        EditError::invalid(fmt::format("\"{}\" is a sound track; showAngle picks the picture", chosen_name)));
  TRY(require_positive_frame_rate(project));
  const FrameRate& rate = project.settings.frameRate;
  const Time s = args.range.start.rounded_to_frame(rate);
  const Time e = args.range.end().rounded_to_frame(rate);
  // Both ends lie on frames by now, so any difference is at least a whole frame. At 30 frames a
  // second, 1 s to 1.01 s rounds to frame 30 at both ends and is refused.
  if (e - s < Time{1}) return unexpected(EditError::invalid("the range is shorter than a frame"));

  std::unordered_map<std::string_view, const MediaItem*> media;
  for (const MediaItem& m : project.media) media.try_emplace(m.id, &m);
  // Null for clips without media and for media the project doesn't list; the callers treat both as
  // not belonging to a take.
  const auto item_of = [&](const Clip& clip) -> const MediaItem* {
    const MediaContent* content = clip.content.as_media();
    if (!content) return nullptr;
    const auto found = media.find(content->mediaID);
    return found == media.end() ? nullptr : found->second;
  };
  // Clips that only touch the range at an edge don't count.
  const auto overlaps = [&](const Clip& clip) { return clip.start < e && s < end_of(clip); };

  // The chosen track decides which take is meant, so within the range it has to show exactly one.
  std::vector<std::string> takes;
  for (const Clip& clip : project.videoTracks[chosen.index].clips) {
    const MediaItem* item = item_of(clip);
    if (!item || !item->takeID || !overlaps(clip)) continue;
    if (std::find(takes.begin(), takes.end(), *item->takeID) == takes.end()) takes.push_back(*item->takeID);
  }
  if (takes.empty())
    return unexpected(EditError::invalid(fmt::format("\"{}\" has nothing from a synced take between {} and {}",
                                                     chosen_name, display_text(s), display_text(e))));
  if (takes.size() > 1)
    return unexpected(EditError::invalid(fmt::format("\"{}\" has clips from more than one take between {} and {}",
                                                     chosen_name, display_text(s), display_text(e))));
  const std::string take = takes.front();
  const auto of_take = [&](const Clip& clip) {
    const MediaItem* item = item_of(clip);
    return item && item->takeID == take;
  };

  std::vector<std::size_t> take_tracks;
  std::optional<std::size_t> camera;
  for (std::size_t i = 0; i < project.videoTracks.size(); ++i) {
    bool holds = false;
    for (const Clip& clip : project.videoTracks[i].clips) {
      if (!overlaps(clip) || !of_take(clip)) continue;
      holds = true;
      // Walking upwards, the lowest track with a camera clip of the take in the range becomes the
      // base picture.
      if (!camera && item_of(clip)->role == MediaRole::camera) camera = i;
    }
    if (holds) take_tracks.push_back(i);
  }
  // Without a camera clip the lowest track of the take is the base. The list can't be empty, since
  // the chosen track itself holds an overlapping clip of the take.
  if (!camera) camera = take_tracks.front();
  std::vector<std::size_t> angles;
  for (std::size_t i : take_tracks)
    if (i > *camera) angles.push_back(i);

  // Choosing the camera track is allowed: every angle above it is then switched off.
  if (chosen.index != *camera && std::find(angles.begin(), angles.end(), chosen.index) == angles.end())
    return unexpected(
        EditError::invalid(fmt::format("\"{}\" is under the take's camera track; angles go above it", chosen_name)));
  if (angles.empty())
    return unexpected(
        EditError::invalid(fmt::format("the take has no other angle between {} and {}; nimbrello sync <file> adds one",
                                       display_text(s), display_text(e))));
  // All angles are tested before the first cut, so a locked one leaves the project as it was.
  for (std::size_t i : angles) TRY(editing::require_unlocked(project.videoTracks[i]));

  // Blade adds no tracks, so the indexes hold through the cuts.
  std::vector<std::size_t> cut_tracks{*camera};
  // The camera track is cut along with the angles, though its clips are not switched.
  cut_tracks.insert(cut_tracks.end(), angles.begin(), angles.end());
  for (Time at : {s, e}) {
    for (std::size_t i : cut_tracks) {
      // The id is copied and the cut made after the loop, because cutting changes the list being
      // walked. A clip that already begins or ends at this time needs no cut, which includes one
      // cut a moment ago as a linked partner.
      std::optional<std::string> straddling;
      for (const Clip& clip : project.videoTracks[i].clips)
        if (clip.start < at && at < end_of(clip) && of_take(clip)) {
          straddling = clip.id;
          break;
        }
      if (straddling) TRY(cut(project, *straddling, at, context));
    }
  }

  Time shown;
  for (std::size_t i : angles) {
    const bool on = i == chosen.index;
    for (Clip& clip : project.videoTracks[i].clips) {
      // After the cuts a clip of the take lies wholly inside or outside the range. Those outside,
      // and clips that aren't from the take, keep their state.
      if (clip.start < s || end_of(clip) > e || !of_take(clip)) continue;
      // Angles other than the chosen one are disabled, so the camera below shows wherever the
      // chosen one has no clip.
      clip.enabled = on;
      if (on) shown += clip.duration;
    }
  }
  // With the camera chosen nothing is added up, so the warning is for angles only. An angle with
  // 6.5 s of clips in a 10 s range is reported as covering 6.5 s.
  if (chosen.index != *camera && shown < e - s)
    context.warn(
        fmt::format("\"{}\" only covers {:.1f} s of that; the camera shows the rest.", chosen_name, shown.seconds()));
  return {};
}

}  // namespace corvelin::synced_placement
