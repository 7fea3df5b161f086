#pragma once
// What a sound panel control does to the project: "Normalise Speech" (one normalizeSpeech when any speech
// clip is on an unlocked track), "Stop Normalising Speech" (each levelled speech clip loses its target and
// the peak holders the levelling put on it), and "Change Level" of the i-th of the targets' sound tracks.
// Refusals: "That isn't on or off.", "That isn't a number.", "That track has gone.". The voice card's
// controls are the voice card's to answer (voice/voice_make.h).

#include <string>

#include "app/inspector/field_input.h"
#include "app/inspector/sound_control.h"
#include "app/inspector/targets.h"
#include "app/timeline/edits.h"
#include "core/result.h"

namespace corvelin {
struct Project;
}

namespace corvelin::app::inspector::sound {

Result<timeline::Edit, std::string> make(const Project& project, const Targets& targets, const SoundControl& control,
                                         const FieldInput& value);

}  // namespace corvelin::app::inspector::sound
