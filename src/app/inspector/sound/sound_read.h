#pragma once
// The sound mode's Sound tab: the loudness meter, the export master, each sound track's level, speech
// levelling and the programme fades, read from a project snapshot and the sound state.

#include <optional>
#include <set>
#include <string>

#include "app/inspector/panel.h"

namespace corvelin {
struct Project;
}

namespace corvelin::app::inspector::sound {

struct SoundState;

// The sound mode's panel on its Sound tab (the mix) or its Clip tab (the selected clips' sound), kind Mix
// with the tabs Sound then Clip.
Panel read(const Project& project, const SoundState& state, Tab tab, const std::set<std::string>& selection,
           const std::optional<std::string>& focus, bool common);

// The Clip tab. Not built yet: an empty panel of kind Mix on the Clip tab.
Panel read_clip(const Project& project, const SoundState& state, const std::set<std::string>& selection,
                const std::optional<std::string>& focus, bool common);

// A panel of kind Mix on its Sound tab (tabs Sound then Clip): cards Loudness, Export, Levels, Speech and
// Fade. Its targets hold the sound tracks the level controls count from, in lane order, the voice scope of
// the unlocked speech tracks, and with a check the measured loudness of the files and whether uploads are
// allowed.
Panel read_mix(const Project& project, const SoundState& state);

}  // namespace corvelin::app::inspector::sound
