/*
 * Pins down the framings and the slow moves with tables of inputs and expected results. The
 * framing tests start from settings that differ from the outcome, so a value that is not reset
 * shows up, and they feed results back in to see how effects carry over from one preset to the
 * next. The move tests compare both end transforms, including sizes and scales that could
 * otherwise yield NaN or infinity.
 */
#include "core/framing/clip_framing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace corvelin {
namespace {

// Flattens the effect list to "type/id, type/id", so one string comparison checks the order, the
// types and the identifiers together.
std::string types(const VideoProperties& v) {
  std::string out;
  for (const Effect& e : v.effects) out += (out.empty() ? "" : ", ") + e.type + "/" + e.id;
  return out;
}

Effect effect(std::string id, std::string type) { return Effect{std::move(id), std::move(type), true, {}}; }

TEST(LayoutPresetApply, TransformCropAndWordPerPreset) {
  struct Case {
    LayoutPreset preset;
    std::optional<MediaRole> role;
    double x, y, scale;
    Crop crop;
  };
  // fill is not in this table because its scale depends on the two sizes, which the loop below
  // leaves out; it has its own test.
  const Case cases[] = {
      {LayoutPreset::full, MediaRole::camera, 0.5, 0.5, 1, {}},
      {LayoutPreset::split, MediaRole::camera, 0.75, 0.5, 1, {0.25, 0, 0.25, 0}},
      {LayoutPreset::split, MediaRole::screen, 0.25, 0.5, 1, {0.25, 0, 0.25, 0}},
      {LayoutPreset::split, std::nullopt, 0.25, 0.5, 1, {0.25, 0, 0.25, 0}},
      {LayoutPreset::pipRight, MediaRole::camera, 0.863125, 0.85, 0.24, {}},
      {LayoutPreset::pipLeft, MediaRole::camera, 1 - 0.863125, 0.85, 0.24, {}},
  };
  // Position, scale, rotation and crop all start at values that none of the cases expects, so a
  // field the preset forgets to set fails the comparison.
  VideoProperties start;
  start.transform = Transform{{0.1, 0.2}, 3, 45};
  start.crop = Crop{0.1, 0.1, 0.1, 0.1};
  start.cutout = Cutout{};
  start.cutout->choke = 4;
  for (const Case& c : cases) {
    const VideoProperties v = layout_preset_apply(c.preset, start, c.role, "fx_s", "fx_c", std::nullopt, std::nullopt);
    EXPECT_EQ(v.layoutPreset, std::string(word_of(c.preset)));
    EXPECT_EQ(v.transform, (Transform{{c.x, c.y}, c.scale, 0})) << word_of(c.preset);
    EXPECT_EQ(v.crop, c.crop) << word_of(c.preset);
    // Stops the test here if the cut-out is gone, since the next lines dereference it.
    ASSERT_TRUE(v.cutout);
    EXPECT_FALSE(v.cutout->enabled);  // turned off, its other settings kept
    EXPECT_EQ(v.cutout->choke, 4);
  }
  // No settings: the defaults are the starting point.
  const VideoProperties fresh = layout_preset_apply(LayoutPreset::full, std::nullopt, std::nullopt, "fx_s",
                                                    std::nullopt, std::nullopt, std::nullopt);
  // Only the preset word is set, so this equality also requires the default transform and crop to
  // be the ones full applies.
  VideoProperties expected;
  expected.layoutPreset = "full";
  EXPECT_EQ(fresh, expected);
}

TEST(LayoutPresetApply, FillCoversTheCanvasWhenBothSizesAreKnown) {
  auto fill_scale = [](std::optional<PixelSize> media, std::optional<PixelSize> canvas) {
    return layout_preset_apply(LayoutPreset::fill, std::nullopt, MediaRole::camera, "fx_s", std::nullopt, media, canvas)
        .transform.scale;
  };
  // The picture fits as 1080x607.5, and its height has to grow to 1920.
  EXPECT_NEAR(fill_scale(PixelSize{1920, 1080}, PixelSize{1080, 1920}), 1920 / 607.5, 1e-12);
  // Both sides double, so the fitted picture already covers the canvas and the scale stays 1.
  EXPECT_DOUBLE_EQ(fill_scale(PixelSize{1920, 1080}, PixelSize{3840, 2160}), 1);
  EXPECT_DOUBLE_EQ(fill_scale(std::nullopt, PixelSize{1080, 1920}), 1);
  // Zero sides would lead to a division by zero; they are treated like a missing size.
  EXPECT_DOUBLE_EQ(fill_scale(PixelSize{0, 0}, PixelSize{1080, 1920}), 1);
}

TEST(LayoutPresetApply, PictureInPictureEffectsAreAddedOnceAndRemovedByTheOthers) {
  VideoProperties v;
  v.effects = {effect("fx_blur", "blur"), effect("fx_old", "roundedCorners")};
  // Each result becomes the next input. "fx_c1" is not used here because a roundedCorners effect
  // is already present; only the shadow is added.
  v = layout_preset_apply(LayoutPreset::pipRight, v, MediaRole::camera, "fx_s1", "fx_c1", std::nullopt, std::nullopt);
  EXPECT_EQ(types(v), "blur/fx_blur, roundedCorners/fx_old, dropShadow/fx_s1");
  // Going from one corner to the other moves the picture but leaves the effects alone, so neither
  // new identifier appears.
  v = layout_preset_apply(LayoutPreset::pipLeft, v, MediaRole::camera, "fx_s2", "fx_c2", std::nullopt, std::nullopt);
  EXPECT_EQ(types(v), "blur/fx_blur, roundedCorners/fx_old, dropShadow/fx_s1");
  EXPECT_EQ(v.transform.position.x, 1 - 0.863125);
  // Placed after the shadow, so the removal has to take effects out of the middle and keep what
  // stands on both sides.
  v.effects.push_back(effect("fx_tail", "vignette"));
  v = layout_preset_apply(LayoutPreset::full, v, MediaRole::camera, "fx_s3", "fx_c3", std::nullopt, std::nullopt);
  EXPECT_EQ(types(v), "blur/fx_blur, vignette/fx_tail");

  // Without a corners identifier the shadow's, followed by "c", is used.
  v = layout_preset_apply(LayoutPreset::pipLeft, std::nullopt, MediaRole::camera, "fx_ab", std::nullopt, std::nullopt,
                          std::nullopt);
  EXPECT_EQ(types(v), "roundedCorners/fx_abc, dropShadow/fx_ab");
  EXPECT_EQ(v.effects[0], layout_preset_pip_corners("fx_abc"));
  EXPECT_EQ(v.effects[0].params.at("radius"), ParamValue::number(129.6));
  EXPECT_EQ(v.effects[1].params.size(), 4u);
  EXPECT_EQ(v.effects[1].params.at("opacity"), ParamValue::number(28));
}

TEST(MotionStyleKeyframes, ZoomsAndPans) {
  struct Case {
    MotionStyle style;
    double base_scale;
    PixelSize source, canvas;
    double amount;
    Transform from, to;
  };
  // With equal source and canvas the fitted picture matches the canvas, so scale 1.2 gives slack
  // 0.1 and a travel of 0.08 either side of 0.5. The tall source on the wide canvas fits by
  // height, which gives the vertical pans the same numbers.
  const PixelSize wide{1920, 1080};
  const PixelSize tall{1080, 1920};
  const Case cases[] = {
      {MotionStyle::zoomIn, 1.5, wide, wide, 1.2, {{0.3, 0.6}, 1.5, 10}, {{0.3, 0.6}, 1.8, 10}},
      {MotionStyle::zoomOut, 1.5, wide, wide, 1.2, {{0.3, 0.6}, 1.8, 10}, {{0.3, 0.6}, 1.5, 10}},
      // No slack at the base scale: the move grows the picture and travels 80% of the new slack.
      {MotionStyle::panLeft, 1, wide, wide, 1.2, {{0.58, 0.6}, 1.2, 10}, {{0.42, 0.6}, 1.2, 10}},
      {MotionStyle::panRight, 1, wide, wide, 1.2, {{0.42, 0.6}, 1.2, 10}, {{0.58, 0.6}, 1.2, 10}},
      {MotionStyle::panUp, 1, tall, wide, 1.2, {{0.3, 0.58}, 1.2, 10}, {{0.3, 0.42}, 1.2, 10}},
      {MotionStyle::panDown, 1, tall, wide, 1.2, {{0.3, 0.42}, 1.2, 10}, {{0.3, 0.58}, 1.2, 10}},
      // Slack enough at the base scale: the scale stays.
      {MotionStyle::panLeft, 1.5, wide, wide, 1.2, {{0.7, 0.6}, 1.5, 10}, {{0.3, 0.6}, 1.5, 10}},
      // A size of 0 leaves no slack: grown but not moving, and no NaN.
      {MotionStyle::panLeft, 1, {0, 0}, wide, 1.2, {{0.5, 0.6}, 1.2, 10}, {{0.5, 0.6}, 1.2, 10}},
      {MotionStyle::panUp, 1, wide, {0, 1080}, 1.2, {{0.3, 0.5}, 1.2, 10}, {{0.3, 0.5}, 1.2, 10}},
  };
  for (const Case& c : cases) {
    // The off-centre base position tells the axes apart: a pan replaces the coordinate on its own
    // axis with one around 0.5, while the other keeps its 0.3 or 0.6.
    const Transform base{{0.3, 0.6}, c.base_scale, 10};
    const auto [from, to] = motion_style_keyframes(c.style, base, c.amount, c.source, c.canvas);
    for (const auto& [got, want] : {std::pair{from, c.from}, std::pair{to, c.to}}) {
      EXPECT_NEAR(got.position.x, want.position.x, 1e-12) << word_of(c.style);
      EXPECT_NEAR(got.position.y, want.position.y, 1e-12) << word_of(c.style);
      EXPECT_NEAR(got.scale, want.scale, 1e-12) << word_of(c.style);
      // The rotation is copied without arithmetic, so it is compared exactly.
      EXPECT_EQ(got.rotation, want.rotation);
    }
  }
}

TEST(MotionStyleKeyframes, AScaleThatWouldOverflowStaysFinite) {
  // Three times 1e308 exceeds the largest double, so the zooms keep the base scale at both ends.
  // In the pans 1920 * 1e308 overflows as well, which counts as no slack and leaves the picture
  // centred.
  const Transform base{{0.5, 0.5}, 1e308, 0};
  for (MotionStyle style : {MotionStyle::zoomIn, MotionStyle::zoomOut, MotionStyle::panLeft, MotionStyle::panDown}) {
    const auto [from, to] = motion_style_keyframes(style, base, 3, {1920, 1080}, {1920, 1080});
    for (const Transform& t : {from, to})
      EXPECT_TRUE(std::isfinite(t.scale) && std::isfinite(t.position.x) && std::isfinite(t.position.y))
          << word_of(style);
  }
}

}  // namespace
}  // namespace corvelin
