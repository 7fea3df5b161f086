/*
 * Ties sound clips to transitions through the transition's soundClipID, which names a clip that
 * may sit on another track. A new sound goes from transition lookup to window, media check,
 * placement and source check, and is tied last. A patch removes the tied clip, makes one by that
 * same path when none is found, or edits a copy of the clip and places it again. Placement can add
 * a track, so pointers and references into the project must not be used across it; identifiers are
 * copied beforehand and looked up afterwards.
 */
#include "core/editing/transition_sound_commands.h"

#include <fmt/format.h>

#include "core/editing/clip_lookup.h"
#include "core/editing/edit_operations.h"
#include "core/editing/track_editing.h"
#include "core/editing/transition_sounds.h"

namespace corvelin::editing {

namespace {

// Used for a new sound when no gain is given, about 0.18 of full amplitude. Patching an existing
// sound without a gain leaves the clip's own gain alone.
constexpr double kSoundGainDB = -15.0;

// The transition and the track it is on, found afresh (placing a sound may add an audio track).
struct FoundTransition {
  // Both point into lists owned by the project, so they hold only until a track or transition is
  // added or removed.
  Track* track;
  Transition* transition;
};

Result<FoundTransition, EditError> find_transition(Project& project, std::string_view id) {
  const auto at = project.location_of_transition(id);
  if (!at) return unexpected(EditError::not_found(fmt::format("transition {}", id)));
  Track& track = *project.at_mut(at->track);
  return FoundTransition{&track, &track.transitions[at->index]};
}

// Shared by adding, which needs the transition's window, and patching, which needs its middle.
EditError nowhere_to_go(std::string_view transition_id) {
  return EditError::invalid(
      fmt::format("transition {} isn't on its clips, so its sound has nowhere to go", transition_id));
}

EditError ends_before_start() {
  return EditError::invalid("the sound would end before the timeline starts; give it a later offset");
}

// The media's own length, or a second when it is unknown or not above zero.
Time sound_length(const MediaItem& media) {
  // A stored length of zero is treated like a missing one, so the clip doesn't end up with no
  // length.
  if (media.duration && *media.duration > Time{0}) return *media.duration;
  return Time{Time::per_second};
}

// The values of a sound patch; a null member counts as absent.
struct SoundPatch {
  // An empty member means "leave as it is", so a gain or offset of 0 remains a real value.
  std::optional<std::string> mediaID;
  std::optional<double> gainDB;
  std::optional<Time> offset;
};

Result<SoundPatch, EditError> read_sound_patch(const JSONObject& object) {
  // Names are checked before values, so {"volume": 1, "gainDB": "x"} is refused for "volume" and
  // not for the gain.
  for (const auto& member : object) {
    if (member.key != "mediaID" && member.key != "gainDB" && member.key != "offset")
      return unexpected(EditError::invalid(
          fmt::format("a transition's sound has mediaID, gainDB and offset, not \"{}\"", member.key)));
  }
  SoundPatch out;
  if (const JSONValue* v = object.find("mediaID"); v && v->kind() != JSONValue::Kind::Null) {
    const std::string* text = v->as_string();
    if (!text) return unexpected(EditError::invalid("the sound's mediaID must be a string"));
    out.mediaID = *text;
  }
  // The order decides which error is reported: when both values have the wrong type, the gain is
  // named.
  for (std::string_view key : {"gainDB", "offset"}) {
    const JSONValue* v = object.find(key);
    if (!v || v->kind() == JSONValue::Kind::Null) continue;
    const double* number = v->as_number();
    if (!number) return unexpected(EditError::invalid(fmt::format("the sound's {} must be a number", key)));
    if (key == "gainDB")
      out.gainDB = *number;
    else
      out.offset = Time::from_seconds(*number);
  }
  return out;
}

}  // namespace

Result<void, EditError> check_tieable(std::string_view clip_id, const Project& project) {
  const auto at = project.location_of_clip(clip_id);
  if (!at) return unexpected(EditError::not_found(fmt::format("clip {} for the transition's sound", clip_id)));
  const Track& track = *project.at(at->track);
  if (track.kind != TrackKind::audio)
    return unexpected(EditError::invalid(
        fmt::format("clip {} isn't on an audio track, so it can't be a transition's sound", clip_id)));
  // Just the clip's own track is searched here, for a transition that has the clip at either end.
  // One end may be absent, so each is tested before it is read.
  for (const Transition& t : track.transitions) {
    if ((t.fromClipID && *t.fromClipID == clip_id) || (t.toClipID && *t.toClipID == clip_id))
      return unexpected(EditError::invalid(fmt::format(
          "clip {} is in transition {} on its own track, so it can't be a transition's sound", clip_id, t.id)));
  }
  // A sound can be tied from a transition on another track, so this search has to cover the video
  // and audio tracks.
  for (const Track* other : project.video_and_audio_tracks()) {
    for (const Transition& t : other->transitions) {
      if (t.soundClipID && *t.soundClipID == clip_id)
        return unexpected(
            EditError::invalid(fmt::format("clip {} is already the sound of transition {}", clip_id, t.id)));
    }
  }
  return {};
}

// Returns a copy, so the result doesn't depend on the project staying unchanged.
Result<MediaItem, EditError> sound_media(std::string_view media_id, const Project& project) {
  const MediaItem* item = project.media_item(media_id);
  if (!item) return unexpected(EditError::not_found(fmt::format("media {} for the transition's sound", media_id)));
  if (!item->hasAudio)
    return unexpected(
        EditError::invalid(fmt::format("{} has no sound, so it can't be a transition's sound", item->path)));
  return *item;
}

Result<std::string, EditError> add_transition_sound(Project& project, const TransitionSound& sound,
                                                    std::string_view transition_id, EditContext& context) {
  const FoundTransition found = TRY(find_transition(project, transition_id));
  const std::optional<TimeRange> window = transition_window(*found.transition, *found.track);
  if (!window) return unexpected(nowhere_to_go(transition_id));
  const MediaItem media = TRY(sound_media(sound.mediaID, project));

  Clip clip;
  clip.id = context.make_id("clip");
  clip.content = ClipContent::media(sound.mediaID);
  // An offset counts from the middle, but without one the sound starts with the window. For a
  // window of 3.5-4.5 s, no offset gives 3.5, an offset of 0 gives 4 and -0.25 gives 3.75, so an
  // absent offset must not be replaced by 0.
  clip.start = sound.offset ? window->start + Time{window->duration.flicks / 2} + *sound.offset : window->start;
  clip.duration = sound_length(media);
  AudioProperties audio;
  audio.gainDB = sound.gainDB.value_or(kSoundGainDB);
  clip.audio = std::move(audio);
  // Own copies are needed: the clip is moved away below, and transition_id is a view whose text
  // may belong to the project being changed.
  const std::string id = clip.id;
  const std::string transition = std::string(transition_id);

  if (!transition_sounds::place(std::move(clip), std::nullopt, project, context))
    return unexpected(ends_before_start());
  if (const Clip* placed = project.clip(id)) TRY(check_source(*placed, project));
  // Found again: placing the sound may have added a track.
  const FoundTransition tied = TRY(find_transition(project, transition));
  // Tied only after placing and checking succeeded, so a refusal above doesn't leave the
  // transition naming this clip.
  tied.transition->soundClipID = id;
  context.created_ids.push_back(id);
  context.sounds_placed.insert(id);
  return id;
}

Result<void, EditError> patch_transition_sound(Project& project, std::string_view transition_id, const JSONValue& value,
                                               std::optional<Time> old_middle, EditContext& context) {
  const FoundTransition found = TRY(find_transition(project, transition_id));
  // Stays empty both when no sound is tied and when the identifier names a clip that is gone, so
  // the steps below treat the two alike.
  std::optional<ItemLocation> sound_at;
  if (found.transition->soundClipID) sound_at = project.location_of_clip(*found.transition->soundClipID);

  if (value.kind() == JSONValue::Kind::Null) {
    if (sound_at) {
      Track& track = *project.at_mut(sound_at->track);
      // Must come before the erase: on a locked track this returns early, and both the clip and
      // its tie stay.
      TRY(require_unlocked(track));
      track.clips.erase(track.clips.begin() + static_cast<std::ptrdiff_t>(sound_at->index));
    }
    // Also clears an identifier naming a clip that is no longer there. (Taking a clip off a track
    // leaves the transition lists where they were.)
    found.transition->soundClipID.reset();
    return {};
  }

  const JSONObject* object = value.as_object();
  if (!object)
    return unexpected(
        EditError::invalid("a transition's sound is an object like {\"mediaID\": \"med_x\"}, or null for none"));
  const SoundPatch patch = TRY(read_sound_patch(*object));

  if (!sound_at) {
    if (!patch.mediaID)
      return unexpected(
          EditError::invalid(fmt::format("transition {} has no sound yet; give its mediaID", transition_id)));
    // An absent gain or offset is passed on as absent, so the defaults for a new sound apply: -15
    // dB and the window's start.
    const auto made = add_transition_sound(project, TransitionSound{*patch.mediaID, patch.gainDB, patch.offset},
                                           transition_id, context);
    if (!made) return unexpected(made.error());
    return {};
  }

  const Track& sound_track = *project.at(sound_at->track);
  TRY(require_unlocked(sound_track));
  // Needed even for a patch that changes just the gain, so such a patch is refused too when the
  // transition has no middle.
  const std::optional<Time> middle = transition_middle(*found.transition, *found.track);
  if (!middle) return unexpected(nowhere_to_go(transition_id));

  // The changes are made on a copy, so refusing the new media below leaves the tied clip as it
  // was.
  Clip copy = sound_track.clips[sound_at->index];
  if (patch.mediaID) {
    const MediaContent* shown = copy.content.as_media();
    // Naming the media the clip already plays changes nothing here, so its source start, speed,
    // keyframes and length survive. Other media starts afresh, since those values belonged to the
    // old file; gain and start carry over unless patched.
    if (!shown || shown->mediaID != *patch.mediaID) {
      const MediaItem media = TRY(sound_media(*patch.mediaID, project));
      copy.content = ClipContent::media(*patch.mediaID);
      copy.sourceStart = Time{0};
      copy.speed = 1.0;
      copy.freezeFrame = false;
      copy.keyframes.clear();
      copy.duration = sound_length(media);
    }
  }
  if (patch.gainDB) {
    if (!copy.audio) copy.audio = AudioProperties{};
    copy.audio->gainDB = *patch.gainDB;
  }
  // A given offset replaces the position outright: middle 4 s and offset 0.5 give 4.5. Otherwise
  // the clip keeps its distance from the middle: when that moves from 10.5 to 11, a sound at 10
  // goes to 10.5. With neither, it stays.
  if (patch.offset) {
    copy.start = *middle + *patch.offset;
  } else if (old_middle) {
    copy.start = copy.start + (*middle - *old_middle);
  }
  clip_tidy(copy);

  // Copied first because the clip is moved into the call and sound_track may dangle once a track
  // is added.
  const std::string id = copy.id;
  const std::string track_id = sound_track.id;
  if (!transition_sounds::place(std::move(copy), track_id, project, context)) return unexpected(ends_before_start());
  if (const Clip* placed = project.clip(id)) TRY(check_source(*placed, project));
  // Recorded as placed but not as created, since the clip keeps its identifier.
  context.sounds_placed.insert(id);
  return {};
}

}  // namespace corvelin::editing
