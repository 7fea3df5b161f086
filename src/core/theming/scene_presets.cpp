/*
 * Applies a preset's scene to a project's look, either directly or from the preset id recorded in
 * the metadata. Both ways end with the recorded key removed, so a preset is adopted once.
 */
#include "core/theming/scene_presets.h"

#include <string>
#include <utility>

#include "core/kit/packs.h"
#include "core/kit/sv_look_json.h"

namespace corvelin::scene_presets {

namespace {

bool is_screen_recording(const MediaItem& item) { return item.role == MediaRole::screen && item.hasVideo; }

}  // namespace

void apply(const ScenePreset& preset, Project& project) {
  // Starts from the existing look, so whatever the scene does not mention keeps its value.
  ProjectLook look = project.look.value_or(ProjectLook{});
  const JSONValue& scene = preset.scene;
  if (const JSONObject* members = scene.as_object()) {
    // Members match exactly; a null member counts as present and reads as every default.
    if (const JSONValue* style = members->find("style")) look.canvas = sv_look::canvas_style(*style);
    if (const JSONValue* camera = members->find("camera")) look.camera = sv_look::bubble(*camera);
    if (const JSONValue* screen = members->find("screen")) {
      // One screen recording is enough; the placement belongs to the whole project, not to an
      // item.
      for (const MediaItem& item : project.media) {
        if (!is_screen_recording(item)) continue;
        look.screen = sv_look::screen(*screen);
        break;
      }
    }
  }
  project.look = std::move(look);
  project.metadata.erase(std::string(kScenePresetMetadataKey));
}

void adopt_recorded(Project& project) {
  const auto recorded = project.metadata.find(std::string(kScenePresetMetadataKey));
  if (recorded == project.metadata.end()) return;
  if (!project.look || !project.look->canvas) {
    if (std::optional<ScenePreset> preset = packs::scene(recorded->second)) {
      apply(*preset, project);
      // apply has already erased the entry, so `recorded` is no longer valid and must not reach
      // the erase below.
      return;
    }
  }
  project.metadata.erase(recorded);
}

}  // namespace corvelin::scene_presets
