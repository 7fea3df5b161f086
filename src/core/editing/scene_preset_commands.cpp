// The applyScenePreset command: the look of a built-in scene preset for the whole project.

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <string>
#include <string_view>
#include <vector>

#include "core/editing/edit_operations.h"
#include "core/kit/packs.h"
#include "core/theming/scene_presets.h"

namespace corvelin::editing {

EditResult apply_scene_preset(Project& project, const ApplyScenePresetArgs& args, EditContext& context) {
  // The lookup comes before any change, so an unknown preset leaves the project as it was.
  const std::optional<ScenePreset> preset = packs::scene(args.preset);
  if (!preset) {
    std::string message = fmt::format("no scene preset called \"{}\"", args.preset);
    const std::vector<ScenePreset> all = packs::scenes();
    // With no presets to list, the message ends after the unknown name.
    if (!all.empty()) {
      std::vector<std::string_view> ids;
      ids.reserve(all.size());
      // These are views, so all must outlive the join below.
      for (const ScenePreset& p : all) ids.push_back(p.id);
      message += fmt::format("; the presets are {}", fmt::join(ids, ", "));
    }
    return unexpected(EditError::invalid(std::move(message)));
  }
  scene_presets::apply(*preset, project);
  // The list's contents aren't read: passing it adds a warning, and the preset still applies to
  // the whole project.
  if (args.clipIDs) {
    context.warn(
        "clipIDs isn't used any more: a scene preset is the whole project's look, and the compositor draws the "
        "camera bubble from it.");
  }
  return {};
}

}  // namespace corvelin::editing
