#include "core/kit/scene_preset.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <string>
#include <utility>
#include <vector>

#include "core/editing/editing.h"
#include "core/json/obj.h"
#include "core/kit/look_json.h"
#include "core/kit/packs.h"
#include "core/kit/sv_look_json.h"

namespace corvelin {

namespace {

bool is_screen_recording(const MediaItem& item) { return item.role == MediaRole::screen && item.hasVideo; }

}  // namespace

Result<ScenePreset, DecodeError> JsonCodec<ScenePreset>::read(const Json& j) {
  Obj o = TRY(Obj::of(j));
  ScenePreset p;
  p.scene = TRY(o.req<JSONValue>("scene"));
  p.id = TRY(o.req<std::string>("id"));
  p.name = TRY(o.req<std::string>("name"));
  p.summary = TRY(o.req<std::string>("summary"));
  p.pack = TRY(o.opt<std::string>("pack"));
  return p;
}

void ScenePreset::apply(const ScenePreset& preset, Project& project) {
  ProjectLook look = project.look.value_or(ProjectLook{});
  const JSONValue& scene = preset.scene;
  if (const JSONObject* members = scene.as_object()) {
    // Members match exactly; a null member counts as present and reads as every default.
    if (const JSONValue* style = members->find("style")) look.canvas = SVLook::canvas_style(*style);
    if (const JSONValue* camera = members->find("camera")) look.camera = SVLook::bubble(*camera);
    if (const JSONValue* screen = members->find("screen")) {
      for (const MediaItem& item : project.media) {
        if (!is_screen_recording(item)) continue;
        look.screen = SVLook::screen(*screen);
        break;
      }
    }
  }
  project.look = std::move(look);
  project.metadata.erase(std::string(kScenePresetMetadataKey));
}

void ScenePreset::adopt_recorded(Project& project) {
  const auto recorded = project.metadata.find(std::string(kScenePresetMetadataKey));
  if (recorded == project.metadata.end()) return;
  if (!project.look || !project.look->canvas) {
    if (std::optional<ScenePreset> preset = Packs::scene(recorded->second)) {
      apply(*preset, project);
      return;
    }
  }
  project.metadata.erase(recorded);
}

namespace Editing {

EditResult apply_scene_preset(Project& project, const ApplyScenePresetArgs& args, EditContext& context) {
  const std::optional<ScenePreset> preset = Packs::scene(args.preset);
  if (!preset) {
    std::string message = fmt::format("no scene preset called \"{}\"", args.preset);
    const std::vector<ScenePreset> all = Packs::scenes();
    if (!all.empty()) {
      std::vector<std::string_view> ids;
      ids.reserve(all.size());
      for (const ScenePreset& p : all) ids.push_back(p.id);
      message += fmt::format("; the presets are {}", fmt::join(ids, ", "));
    }
    return unexpected(EditError::invalid(std::move(message)));
  }
  ScenePreset::apply(*preset, project);
  if (args.clipIDs) {
    context.warn(
        "clipIDs isn't used any more: a scene preset is the whole project's look, and the compositor draws the "
        "camera bubble from it.");
  }
  return {};
}

}  // namespace Editing

}  // namespace corvelin
