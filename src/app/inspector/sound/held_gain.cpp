/*
 * Turns a held slider into the sound clips or sound tracks it moves, with the held value as their
 * gain. The field's word picks which target list is copied into the result, and a field that moves
 * no gain gives none.
 */
#include "app/inspector/sound/held_gain.h"

#include <variant>

#include "app/inspector/live/hold.h"
#include "app/inspector/sound_control.h"

namespace corvelin::app::inspector::sound {

std::optional<HeldGain> held_gain(const live::Hold& hold) {
  HeldGain held;
  held.gain = hold.value;
  const Targets& targets = hold.targets;
  switch (hold.field.word) {
    case Field::Gain: held.clips.insert(targets.sounds.begin(), targets.sounds.end()); return held;
    case Field::TrackLevel: held.tracks.insert(targets.sound_tracks.begin(), targets.sound_tracks.end()); return held;
    case Field::Sound: {
      const auto* control = std::get_if<SoundControl>(&hold.field.payload);
      const auto* level = control ? std::get_if<SoundControl::Level>(&control->value) : nullptr;
      if (!level) return std::nullopt;
      // An index past the end of the target tracks adds nothing, and the caller still gets a
      // result, with no tracks in it.
      if (level->track < targets.sound_tracks.size()) held.tracks.insert(targets.sound_tracks[level->track]);
      return held;
    }
    default: return std::nullopt;
  }
}

}  // namespace corvelin::app::inspector::sound
