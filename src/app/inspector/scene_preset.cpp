#include "app/inspector/scene_preset.h"

#include <algorithm>
#include <array>
#include <span>

#include <fmt/format.h>

#include "core/dispatch/apply_on_copy.h"
#include "core/model/project.h"
#include "format/edit/edit_document.h"
#include "format/sv/sv_look_readback.h"
#include "format/sv/sv_scene_presets.h"

namespace corvelin::app::inspector::edit {
namespace {

// What a look without a pointer style draws: the pointer at 1.5 times its size, hidden when idle, with
// ripples in the accent red.
constexpr double kPointerScale = 1.5;

EditCommand apply_preset(std::string_view name) { return EditCommand{ApplyScenePresetArgs{std::string(name), {}}}; }

void add_motion_blur(const ProjectLook& preset, const ProjectLook& current, std::vector<EditCommand>& commands) {
  if (preset.motionBlur && preset.motionBlur != current.motionBlur) {
    commands.push_back(EditCommand{SetMotionBlurArgs{preset.motionBlur, {}}});
  } else if (!preset.motionBlur && current.motionBlur) {
    commands.push_back(EditCommand{SetMotionBlurArgs{{}, true}});
  }
}

void add_pointer(const ProjectLook& preset, const ProjectLook& current, std::vector<EditCommand>& commands) {
  if (preset.pointer == current.pointer) return;
  SetPointerStyleArgs style;
  SetClickRipplesArgs ripples;
  if (const std::optional<PointerStyle>& pointer = preset.pointer) {
    style.scale = pointer->scale.value_or(kPointerScale);
    style.hidesWhenIdle = pointer->hidesWhenIdle;
    const std::optional<ClickRipples>& own = pointer->ripples;
    ripples.enabled = own && own->enabled ? *own->enabled : true;
    ripples.color = own && own->color ? *own->color : PointerStyle::default_ripple_color();
  } else {
    style.scale = kPointerScale;
    style.hidesWhenIdle = true;
    ripples.enabled = true;
    ripples.color = PointerStyle::default_ripple_color();
  }
  commands.push_back(EditCommand{std::move(style)});
  commands.push_back(EditCommand{std::move(ripples)});
}

}  // namespace

Result<std::vector<EditCommand>, std::string> scene_preset(const Project& project, std::string_view name) {
  const std::vector<format::EditScenePreset> presets = format::sv_scene_presets::built_in();
  // The preset row offers the presets by id, and applyScenePreset takes the id.
  const auto found =
      std::find_if(presets.begin(), presets.end(), [&](const format::EditScenePreset& p) { return p.id == name; });
  if (found == presets.end()) return unexpected(fmt::format("No scene preset called {}.", name));

  std::vector<EditCommand> commands;
  commands.push_back(apply_preset(name));
  // applyScenePreset sets the canvas, the bubble and the screen; the pointer and the motion blur the
  // preset implies are read back from a default document holding its scene.
  format::EditDocument document = format::EditDocument::defaults();
  document.style = found->scene.style;
  document.camera = found->scene.camera;
  document.screen = found->scene.screen;
  const ProjectLook preset = format::sv_twin_reading::look(document, project);
  const ProjectLook current = project.look.value_or(ProjectLook{});
  add_motion_blur(preset, current, commands);
  add_pointer(preset, current, commands);
  return commands;
}

std::optional<ProjectLook> look_of_preset(const Project& project, std::string_view name) {
  const std::array<EditCommand, 1> command{apply_preset(name)};
  auto applied = apply_on_copy(project, std::span<const EditCommand>(command), EditContext::defaults());
  if (!applied) return std::nullopt;
  return std::move(applied->project.look).value_or(ProjectLook{});
}

}  // namespace corvelin::app::inspector::edit
