#pragma once
// Putting a scene preset's look on a project: the canvas style, the camera bubble and, when the project
// has a screen recording, the screen placement of the earlier product's scene.

#include "core/kit/scene_preset.h"
#include "core/model/project.h"

namespace corvelin::scene_presets {

// Sets the project's look from the preset and removes the recorded preset key. Never fails: the
// earlier format's readers give defaults for anything they cannot read.
void apply(const ScenePreset& preset, Project& project);

// Run on every project as it is loaded: a preset the metadata records is applied when the project has
// no canvas look yet and a built-in pack has that id; in every case the key is gone afterwards.
void adopt_recorded(Project& project);

}  // namespace corvelin::scene_presets
