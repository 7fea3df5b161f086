// Transitions between clips on a track: adding one (with a sound tied to it or made for it), changing
// one by a merge patch, removing one, and the rules every transition on a track keeps.

#include "core/editing/transitions.h"

#include <fmt/format.h>

#include "core/editing/clip_lookup.h"
#include "core/editing/edit_operations.h"
#include "core/editing/record_patch.h"
#include "core/editing/track_editing.h"
#include "core/editing/transition_sound_commands.h"

namespace corvelin::editing {

namespace {

// Linear search by ID. The pointer goes into the track's own clip vector, so it holds just until
// that vector changes; null means the clip isn't on this track.
const Clip* clip_on(const Track& track, std::string_view id) {
  for (const Clip& c : track.clips)
    if (c.id == id) return &c;
  return nullptr;
}

EditError not_on_track(std::string_view clip_id, const Track& track) {
  return EditError::not_found(fmt::format("clip {} on \"{}\"", clip_id, track.name));
}

// Whether a transition other than the excluded one leaves (or enters) the clip.
bool taken(const Track& track, std::optional<std::string_view> excluded_id, std::string_view clip_id,
           std::optional<std::string> Transition::*end) {
  for (const Transition& t : track.transitions) {
    // An update checks the patched transition while its old version is still on the track. Without
    // this skip the two would clash over the same clip.
    if (excluded_id && t.id == *excluded_id) continue;
    // The member pointer picks which end is compared, so one loop serves both. An end that isn't
    // set matches no clip.
    if (t.*end && *(t.*end) == clip_id) return true;
  }
  return false;
}

// Works from the transition it is handed, not from the track's list, so callers can note held
// frames before the transition is stored.
void note_held_frames(const Transition& transition, const Track& track, const Project& project, EditContext& context) {
  for (std::string& note : held_frames(transition, track, project)) context.warn(std::move(note));
}

}  // namespace

Result<void, EditError> validate_transition(const Transition& transition, const Track& track,
                                            std::optional<std::string_view> excluded_id) {
  const Time d = transition.duration;
  if (d <= Time{0}) return unexpected(EditError::invalid("transition duration must be positive"));
  const auto& from_id = transition.fromClipID;
  const auto& to_id = transition.toClipID;
  if (!from_id && !to_id) return unexpected(EditError::invalid("a transition needs fromClipID, toClipID or both"));

  if (!from_id || !to_id) {
    const bool entering = !from_id;
    // Exactly one end is set here, since the case with neither has already returned.
    const std::string& id = entering ? *to_id : *from_id;
    const Clip* clip = clip_on(track, id);
    if (!clip) return unexpected(not_on_track(id, track));
    // Just the matching end is compared, so a clip may have one transition entering it and another
    // leaving it.
    if (taken(track, excluded_id, id, entering ? &Transition::toClipID : &Transition::fromClipID))
      return unexpected(EditError::invalid(
          fmt::format("clip {} already has a transition at its {}", id, entering ? "start" : "end")));
    // Equal lengths pass: 0.9 s fits a clip of 0.9 s, 1 s doesn't.
    if (clip->duration < d)
      return unexpected(EditError::invalid(fmt::format("the transition is longer than clip {}", id)));
    return {};
  }

  const Clip* from = clip_on(track, *from_id);
  if (!from) return unexpected(not_on_track(*from_id, track));
  const Clip* to = clip_on(track, *to_id);
  if (!to) return unexpected(not_on_track(*to_id, track));
  if (taken(track, excluded_id, *from_id, &Transition::fromClipID))
    return unexpected(EditError::invalid(fmt::format("clip {} already has a transition at its end", *from_id)));
  if (taken(track, excluded_id, *to_id, &Transition::toClipID))
    return unexpected(EditError::invalid(fmt::format("clip {} already has a transition at its start", *to_id)));
  // Exact to the flick: a gap or an overlap of a single flick counts as not meeting.
  if (end_of(*from) != to->start)
    return unexpected(EditError::invalid(
        fmt::format("clips {} and {} don't meet, so they can't share a transition", *from_id, *to_id)));
  // Each clip has to cover half of the transition. Whole-number division rounds down, so 2 s
  // between two 1 s clips passes, and a one-flick transition needs a half of 0.
  const Time half{d.flicks / 2};
  if (from->duration < half || to->duration < half)
    return unexpected(
        EditError::invalid(fmt::format("a {} transition is longer than one of its clips", display_text(d))));
  return {};
}

EditResult add_transition(Project& project, const AddTransitionArgs& args, EditContext& context) {
  const TrackLocation where = TRY(require_track(project, args.trackID, false));
  TRY(require_unlocked(*project.at(where)));
  const Transition& transition = args.transition;
  // IDs are unique over the whole project, not just among transitions, so a clip's ID is refused
  // here too.
  if (project.all_ids().contains(transition.id))
    return unexpected(EditError::invalid(fmt::format("ID {} is already in use", transition.id)));
  TRY(validate_transition(transition, *project.at(where), std::nullopt));
  if (transition.soundClipID) {
    if (args.sound) return unexpected(EditError::invalid("give a transition sound or soundClipID, not both"));
    TRY(check_tieable(*transition.soundClipID, project));
  }
  // Comes after the rules and the tie check, so a transition they refuse leaves no note behind.
  note_held_frames(transition, *project.at(where), project, context);
  project.at_mut(where)->transitions.push_back(transition);
  context.created_ids.push_back(transition.id);
  if (args.sound) {
    // The sound command gets the transition's ID rather than the transition itself, so the
    // transition is stored before this call.
    const auto placed = add_transition_sound(project, *args.sound, transition.id, context);
    if (!placed) return unexpected(placed.error());
  }
  return {};
}

EditResult update_transition(Project& project, const UpdateTransitionArgs& args, EditContext& context) {
  const auto at = project.location_of_transition(args.transitionID);
  if (!at) return unexpected(EditError::not_found(fmt::format("transition {}", args.transitionID)));
  TRY(require_unlocked(*project.at(at->track)));
  const JSONObject* object = args.patch.as_object();
  if (!object) return unexpected(EditError::invalid("transition patch must be a JSON object"));
  if (object->find("id")) return unexpected(EditError::invalid("transition patch can't change \"id\""));

  // A copy, because the stored transition is overwritten below while the old ID and old values are
  // still needed.
  const Transition current = project.at(at->track)->transitions[at->index];
  // The two sound keys are taken out of this copy of the patch and handled on their own; what
  // remains is merged as plain fields.
  JSONObject rest = *object;
  std::optional<JSONValue> sound_clip_id;
  if (const JSONValue* v = rest.find("soundClipID")) {
    const std::string* text = v->as_string();
    // Null where nothing is tied, or the same ID again, counts as no change. sound_clip_id then
    // stays empty, and a sound in the same patch is no conflict.
    const bool unchanged = (v->kind() == JSONValue::Kind::Null && !current.soundClipID) ||
                           (text && current.soundClipID && *text == *current.soundClipID);
    if (!unchanged) sound_clip_id = *v;
    rest.erase("soundClipID");
  }
  std::optional<JSONValue> sound;
  if (const JSONValue* v = rest.find("sound")) {
    // A JSON null is kept as a value here, so "sound": null still counts as given, both for the
    // conflict check and for the sound patch at the end.
    sound = *v;
    rest.erase("sound");
  }
  if (sound_clip_id && sound)
    return unexpected(EditError::invalid("give a transition's sound or its soundClipID, not both"));

  // Measured before the new version replaces the old one; the sound patch below is given the
  // middle as it was.
  const std::optional<Time> old_middle = transition_middle(current, *project.at(at->track));
  Transition patched = TRY(patched_record(JSONValue(std::move(rest)), current));
  // Excludes the transition's own ID so that the stored version doesn't count against the patched
  // one.
  TRY(validate_transition(patched, *project.at(at->track), std::string_view(current.id)));
  note_held_frames(patched, *project.at(at->track), project, context);
  project.at_mut(at->track)->transitions[at->index] = std::move(patched);

  if (sound_clip_id) {
    // A string ties another clip and null unties; other kinds of value are refused.
    if (const std::string* text = sound_clip_id->as_string()) {
      TRY(check_tieable(*text, project));
      project.at_mut(at->track)->transitions[at->index].soundClipID = *text;
    } else if (sound_clip_id->kind() == JSONValue::Kind::Null) {
      // Just the tie goes. The clip stays on its track as an ordinary clip.
      project.at_mut(at->track)->transitions[at->index].soundClipID.reset();
    } else {
      return unexpected(EditError::invalid("a transition's soundClipID is a clip's ID, or null"));
    }
  }
  if (sound) TRY(patch_transition_sound(project, current.id, *sound, old_middle, context));
  return {};
}

EditResult remove_transition(Project& project, const RemoveTransitionArgs& args, EditContext&) {
  const auto at = project.location_of_transition(args.transitionID);
  if (!at) return unexpected(EditError::not_found(fmt::format("transition {}", args.transitionID)));
  Track& track = *project.at_mut(at->track);
  TRY(require_unlocked(track));
  // Erasing in place keeps the remaining transitions in order. A tied sound clip isn't touched
  // here.
  track.transitions.erase(track.transitions.begin() + static_cast<std::ptrdiff_t>(at->index));
  return {};
}

}  // namespace corvelin::editing
