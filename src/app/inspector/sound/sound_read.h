#pragma once
// The sound mode's Sound tab: the loudness meter, the export master, each sound track's level, speech
// levelling and the programme fades, read from a project snapshot and the sound state.

#include "app/inspector/panel.h"

namespace corvelin {
struct Project;
}

namespace corvelin::app::inspector::sound {

struct SoundState;

// A panel of kind Mix on its Sound tab (tabs Sound then Clip): cards Loudness, Export, Levels, Speech and
// Fade. Its targets hold the sound tracks the level controls count from, in lane order, the voice scope of
// the unlocked speech tracks, and with a check the measured loudness of the files and whether uploads are
// allowed.
Panel read_mix(const Project& project, const SoundState& state);

}  // namespace corvelin::app::inspector::sound
