// The edits of the sound panel's own controls: speech normalising on and off, and one track's level.

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "app/inspector/edit_blocks.h"
#include "app/inspector/sound_edit.h"
#include "app/inspector/voice/voice_make.h"
#include "core/commands/command_args.h"
#include "core/editing/audio_levels.h"
#include "core/model/project.h"
#include "core/overloaded.h"

namespace corvelin::app::inspector::sound {
namespace {

using Edit = timeline::Edit;

// Allows for rounding when stored numbers are compared: -3.0000000001 counts as -3, but -2.9 does
// not.
constexpr double kSame = 1e-9;

// A NaN on either side makes the comparison false, so it is never near anything.
bool near(double a, double b) { return std::abs(a - b) <= kSame; }

// A parameter that is one plain number, not animated, equal to `want`.
bool fixed_at(const Clip& clip, const Effect& effect, const std::string& param, double want) {
  const auto found = effect.params.find(param);
  if (found == effect.params.end()) return false;
  const double* number = found->second.as_number();
  if (!number || !near(*number, want)) return false;
  // The presence of the key is enough to count as animated, even with an empty list of keyframes.
  // The key is built from the effect's id, for example "audio.effects.lim.ceiling".
  return !clip.keyframes.contains("audio.effects." + effect.id + "." + param);
}

// The peak holders speech normalising puts on a clip, still as it put them: a limiter at the project's
// ceiling, and a 3:1 compressor 6 dB over the clip's target. One the person changed stays.
bool peak_holder(const Clip& clip, const Effect& effect, double ceiling, double target) {
  // The size test makes an additional parameter count as a change by the person, so such an effect
  // is kept.
  if (effect.type == "limiter") return effect.params.size() == 1 && fixed_at(clip, effect, "ceiling", ceiling);
  // For a clip levelled to -20, the threshold must be -14 and the ratio 3. The target has to be
  // the clip's own, since clips can be levelled to different values.
  if (effect.type == "compressor")
    return effect.params.size() == 2 && fixed_at(clip, effect, "ratio", 3) &&
           fixed_at(clip, effect, "threshold", target + 6);
  return false;
}

// Switching on and off are not mirror images: on is one command for the whole project, off is
// spelled out clip by clip. Both return an edit without commands when there is nothing to do.
Result<Edit, std::string> normalise(const Project& project, const FieldInput& value) {
  const bool* on = std::get_if<bool>(&value.value);
  if (!on) return unexpected(std::string("That isn't on or off."));
  const auto speech = audio_levels::speech_clips(project);
  if (*on) {
    Edit edit{"Normalise Speech", {}};
    for (const auto& [track, clip] : speech)
      if (!track->locked) {
        // The command names no clip, so one is enough; the loop only finds out whether any speech
        // lies on an unlocked track.
        edit.commands.push_back(EditCommand{NormalizeSpeechArgs{}});
        break;
      }
    return edit;
  }
  Edit edit{"Stop Normalising Speech", {}};
  for (const auto& [track, clip] : speech) {
    if (track->locked || !clip->audio || !clip->audio->normalizeTo) continue;
    // A null in the patch clears the field, which is how the clip stops being levelled.
    edit.commands.push_back(edit::update(clip->id, edit::nested({"audio", "normalizeTo"}, JSONValue())));
    // The commands are only collected here and the project stays as it was, so normalizeTo can
    // still be read for the comparison after the command that clears it has been added.
    for (const Effect& effect : clip->audio->effects)
      if (peak_holder(*clip, effect, project.settings.truePeakCeiling, *clip->audio->normalizeTo))
        edit.commands.push_back(EditCommand{RemoveEffectArgs{clip->id, effect.id}});
  }
  return edit;
}

// The control carries a position in targets.sound_tracks, not a track id, so it has meaning only
// together with the targets of the panel it came from.
Result<Edit, std::string> level(const Project& project, const Targets& targets, std::uint8_t index,
                                const FieldInput& value) {
  const double* number = std::get_if<double>(&value.value);
  if (!number) return unexpected(std::string("That isn't a number."));
  // A value that is not finite leaves the method here with an error, before it can reach a patch.
  const double v = TRY(edit::finite(*number));
  // A position past the list and an id whose track is no longer in the project both end as a null
  // track and give the same message.
  const Track* track = index < targets.sound_tracks.size() ? project.track(targets.sound_tracks[index]) : nullptr;
  if (!track) return unexpected(std::string("That track has gone."));
  Edit edit{"Change Level", {}};
  const JSONValue patch = edit::nested({"audio", "gainDB"}, v);
  // Clips already at the level get no command, so setting -3 on gains of -3, -3.0000000001 and
  // -2.9 updates only the third.
  for (const Clip& clip : track->clips)
    if (!near(edit::current_gain(clip), v)) edit.commands.push_back(edit::update(clip.id, patch));
  return edit;
}

}  // namespace

Result<Edit, std::string> make(const Project& project, const Targets& targets, const SoundControl& control,
                               const FieldInput& value) {
  return std::visit(
      Overloaded{[&](const SoundControl::NormaliseSpeech&) { return normalise(project, value); },
                 [&](const SoundControl::Level& l) { return level(project, targets, l.track, value); },
                 [&](const SoundControl::Voice& v) { return voice::make(project, targets, v.control, value); }},
      control.value);
}

}  // namespace corvelin::app::inspector::sound
