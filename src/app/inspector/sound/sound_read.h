#pragma once
// The sound mode's Sound tab: the loudness meter, the export master, each sound track's level, speech
// levelling and the programme fades, read from a project snapshot and the sound state.

#include <functional>
#include <map>
#include <set>
#include <string>

#include "app/inspector/panel.h"

namespace corvelin {
struct Project;
}

namespace corvelin::app::inspector::sound {

struct SoundState;

// The inspector's clip reader for the selection, asked to open each kind of clip on the given tab. The
// inspector passes it in because its reader sits above this folder.
using ClipReader = std::function<Panel(const std::map<Kind, Tab>& tabs)>;

// The sound mode's panel on its Sound tab (the mix) or its Clip tab (the selected clips' sound), kind Mix
// with the tabs Sound then Clip.
Panel read(const Project& project, const SoundState& state, Tab tab, const std::set<std::string>& selection,
           const ClipReader& clip_reader);

// The Clip tab: a hint with nothing selected; else the clip reader's Audio tab (the clips' level and
// fades) followed by the voice card of the picked speech clips; a note when the selection has no sound.
Panel read_clip(const Project& project, const SoundState& state, const std::set<std::string>& selection,
                const ClipReader& clip_reader);

// A panel of kind Mix on its Sound tab (tabs Sound then Clip): cards Loudness, Export, Levels, Speech and
// Fade. Its targets hold the sound tracks the level controls count from, in lane order, the voice scope of
// the unlocked speech tracks, and with a check the measured loudness of the files and whether uploads are
// allowed.
Panel read_mix(const Project& project, const SoundState& state);

}  // namespace corvelin::app::inspector::sound
