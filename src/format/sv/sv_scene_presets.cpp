/*
 * Hands each built-in pack scene's id, name and JSON form to EditScenePreset::list_from, which
 * reads them into the editor's presets.
 */
#include "format/sv/sv_scene_presets.h"

#include "core/kit/packs.h"

namespace corvelin::format::sv_scene_presets {

std::vector<EditScenePreset> built_in() {
  std::vector<EditScenePreset::Source> sources;
  for (const ScenePreset& preset : packs::scenes()) sources.push_back({preset.id, preset.name, preset.scene.to_json()});
  return EditScenePreset::list_from(sources);
}

}  // namespace corvelin::format::sv_scene_presets
