/*
 * Pins the built-in scenes to a table of exact values, so that a change in a pack or in how its
 * scenes are read shows up here.
 */
#include "format/sv/sv_scene_presets.h"

#include <gtest/gtest.h>

namespace corvelin::format {
namespace {

TEST(SVScenePresets, TheSixBuiltInScenesInOrder) {
  const std::vector<EditScenePreset> presets = sv_scene_presets::built_in();
  struct Expected {
    const char* id;
    const char* name;
    EditStyleBackground background;
    double camera_x;
    double camera_height;
    LayoutShape shape;
    double padding;
  };
  using B = EditStyleBackground;
  const Expected expected[] = {
      {"clean", "Clean", B{B::None{}}, 0.863125, 0.24, LayoutShape::rounded, 0},
      {"studio", "Studio", B{B::Gradient{"midnight"}}, 0.863125, 0.24, LayoutShape::rounded, 0.06},
      {"bubble", "Bubble", B{B::Gradient{"slate"}}, 0.863125, 0.26, LayoutShape::circle, 0.05},
      {"cinematic", "Cinematic", B{B::Gradient{"dusk"}}, 0.863125, 0.22, LayoutShape::rounded, 0.08},
      {"minimal", "Minimal", B{B::Solid{"#101014"}}, 0.863125, 0.16, LayoutShape::rounded, 0.02},
      {"spotlight", "Spotlight", B{B::Gradient{"midnight"}}, 0.2, 0.42, LayoutShape::circle, 0.07},
  };
  // Checked before the loop, which uses one index for both lists. A scene that fails to read is
  // left out of the presets and would be caught here.
  ASSERT_EQ(presets.size(), std::size(expected));
  for (std::size_t i = 0; i < presets.size(); ++i) {
    const EditScenePreset& p = presets[i];
    const Expected& e = expected[i];
    EXPECT_EQ(p.id, e.id);
    EXPECT_EQ(p.name, e.name);
    EXPECT_EQ(p.scene.style.background, e.background) << e.id;
    EXPECT_EQ(p.scene.camera.center_x, e.camera_x) << e.id;
    // Row 5 is "spotlight", the one with a vertically centred camera. The doubles are compared
    // exactly, and 0.8500000000000001 is the next double above 0.85, so the shorter literal would
    // fail.
    EXPECT_EQ(p.scene.camera.center_y, i == 5 ? 0.5 : 0.8500000000000001) << e.id;
    EXPECT_EQ(p.scene.camera.relative_height, e.camera_height) << e.id;
    EXPECT_EQ(p.scene.camera.shape, e.shape) << e.id;
    EXPECT_FALSE(p.scene.camera.is_mirrored);
    EXPECT_TRUE(p.scene.camera.is_visible);
    EXPECT_EQ(p.scene.style.padding, e.padding) << e.id;
    // The presets leave the screen placement at its defaults.
    EXPECT_EQ(p.scene.screen, EditScreenLayer{});
    EXPECT_EQ(p.scene.style.click_ripple_color_hex, "#E34611");
  }
  // Indices 1 and 3 are "studio" and "cinematic", checked for style values the table does not
  // hold.
  EXPECT_EQ(presets[1].scene.style.inset, 0.001);
  EXPECT_EQ(presets[1].scene.style.pip_inset, 0);
  EXPECT_EQ(presets[3].scene.style.shadow_strength, 0.8);
}

}  // namespace
}  // namespace corvelin::format
