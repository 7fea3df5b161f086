#include "app/inspector/scene_preset.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/timeline/edits.h"
#include "core/json/writer.h"
#include "core/model/project.h"
#include "format/sv/sv_look_readback.h"
#include "format/sv/sv_scene_presets.h"

namespace corvelin::app::inspector::edit {
namespace {

// The commands as compact JSON, one a line, or "! refusal".
std::string preset_commands(const Result<std::vector<EditCommand>, std::string>& commands) {
  if (!commands) return "! " + commands.error();
  std::string out;
  for (const EditCommand& command : *commands) {
    if (!out.empty()) out += "\n";
    out += to_compact(JsonCodec<EditCommand>::write(command));
  }
  return out;
}

Project with_look(std::optional<double> blur, std::optional<PointerStyle> pointer) {
  Project p = Project::standard("Looks");
  if (blur || pointer) {
    p.look = ProjectLook{};
    p.look->motionBlur = blur;
    p.look->pointer = std::move(pointer);
  }
  return p;
}

PointerStyle pointer_of(std::optional<double> scale, std::optional<bool> smoothing,
                        std::optional<ClickRipples> ripples = std::nullopt) {
  PointerStyle style;
  style.scale = scale;
  style.smoothing = smoothing;
  style.ripples = std::move(ripples);
  return style;
}

constexpr std::string_view kApplyClean = R"({"applyScenePreset":{"preset":"clean"}})";
constexpr std::string_view kRedRipples =
    R"({"setClickRipples":{"color":{"a":1,"b":0.06666666666666667,"g":0.27450980392156865,"r":0.8901960784313725},"enabled":true}})";

TEST(ScenePreset, CommandsThatBringThePointerAndBlurInLine) {
  const ClickRipples ring{std::nullopt, RippleStyle::ring, std::nullopt};
  const ClickRipples blue_ring{std::nullopt, RippleStyle::ring, RGBA{0, 0, 1, 1}};
  struct Case {
    std::string_view what;
    Project project;
    std::string_view name;
    std::string commands;
  };
  const std::vector<Case> cases = {
      {"no look", with_look({}, {}), "clean", std::string(kApplyClean)},
      // The earlier editor's styles imply the pointer and blur defaults, so what the project set of its own
      // that they do not carry is what the preset changes.
      {"equal pointer", with_look({}, pointer_of({}, false)), "clean", std::string(kApplyClean)},
      {"equal ripple style", with_look({}, pointer_of({}, {}, ring)), "clean", std::string(kApplyClean)},
      {"blur reset", with_look(0.5, {}), "clean",
       std::string(kApplyClean) + "\n" + R"({"setMotionBlur":{"reset":true}})"},
      // The preset's look has no pointer style at all: the pointer goes back to the defaults.
      {"scale 2 against 1.5", with_look({}, pointer_of(2, {})), "clean",
       std::string(kApplyClean) + "\n" + R"({"setPointerStyle":{"hidesWhenIdle":true,"scale":1.5}})" + "\n" +
           std::string(kRedRipples)},
      // The preset's look keeps the smoothing, but not the scale: 1.5, with hiding left as it is.
      {"scale the preset lacks", with_look({}, pointer_of(2, false)), "clean",
       std::string(kApplyClean) + "\n" + R"({"setPointerStyle":{"scale":1.5}})" + "\n" + std::string(kRedRipples)},
      {"ripple colour the preset lacks", with_look(0.25, pointer_of({}, {}, blue_ring)), "studio",
       R"({"applyScenePreset":{"preset":"studio"}})"
       "\n"
       R"({"setMotionBlur":{"reset":true}})"
       "\n"
       R"({"setPointerStyle":{"scale":1.5}})"
       "\n" +
           std::string(kRedRipples)},
      // The row offers the presets by id, letter case and all.
      {"case", with_look({}, {}), "Clean", "! No scene preset called Clean."},
      {"unknown", with_look({}, {}), "sunset", "! No scene preset called sunset."},
  };
  for (const Case& c : cases) EXPECT_EQ(preset_commands(scene_preset(c.project, c.name)), c.commands) << c.what;
}

TEST(ScenePreset, AppliedCommandsGiveThePresetsLookWithItsPointerAndBlur) {
  const std::vector<Project> projects = {
      with_look({}, {}),
      with_look(0.7, pointer_of(3, {}, ClickRipples{false, RippleStyle::dot, RGBA{0, 1, 0, 1}})),
      with_look({}, pointer_of({}, false)),
  };
  for (const format::EditScenePreset& preset : format::sv_scene_presets::built_in()) {
    for (const Project& project : projects) {
      const auto commands = scene_preset(project, preset.id);
      ASSERT_TRUE(commands) << commands.error();
      const auto after = timeline::preview(project, *commands);
      ASSERT_TRUE(after) << after.error();
      const std::optional<ProjectLook> look = look_of_preset(project, preset.id);
      ASSERT_TRUE(look) << preset.id;
      // The canvas, bubble and screen are applyScenePreset's own.
      EXPECT_EQ(after->look->canvas, look->canvas) << preset.id;
      EXPECT_EQ(after->look->camera, look->camera) << preset.id;
      // The preset's style implies the pointer defaults and no blur.
      EXPECT_EQ(after->look->motionBlur, std::nullopt) << preset.id;
      const std::optional<PointerStyle> kept = project.look ? project.look->pointer : std::nullopt;
      const std::optional<PointerStyle> implied =
          format::sv_twin_reading::pointer(preset.scene.style.sanitized(), kept);
      EXPECT_EQ(after->look->pointer.value_or(PointerStyle{}).resolved(), implied.value_or(PointerStyle{}).resolved())
          << preset.id;
    }
  }
}

TEST(LookOfPreset, TheLookApplyScenePresetGivesOrNothing) {
  const Project project = with_look(0.3, pointer_of(2, {}));
  const std::vector<EditCommand> apply = {EditCommand{ApplyScenePresetArgs{"spotlight", {}}}};
  const auto applied = timeline::preview(project, apply);
  ASSERT_TRUE(applied) << applied.error();
  EXPECT_EQ(look_of_preset(project, "spotlight"), applied->look);
  // The edit takes ids without regard to case; a name it refuses gives nothing.
  EXPECT_EQ(look_of_preset(project, "SpotLight"), applied->look);
  EXPECT_EQ(look_of_preset(project, "sunset"), std::nullopt);
}

}  // namespace
}  // namespace corvelin::app::inspector::edit
