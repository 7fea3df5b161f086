#pragma once
// The earlier product's stock scene presets (canvas style, camera bubble and screen placement), as the
// inspector of imported projects offers them.

#include <vector>

#include "format/edit/edit_scene.h"

namespace corvelin::format::sv_scene_presets {

// The scene presets of the built-in packs, in pack order and each pack's own; a preset whose scene does
// not read is left out. Built afresh on each call from the packs, which are read once per process.
std::vector<EditScenePreset> built_in();

}  // namespace corvelin::format::sv_scene_presets
