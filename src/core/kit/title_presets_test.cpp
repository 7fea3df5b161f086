/*
 * Checks the catalogue of title presets: what the built-in entries hold, how presets from packs
 * are joined to them, and how a preset or its style is looked up by id. The built-ins come first
 * in a fixed order, and a pack preset is added only when its id matches none of theirs, letter
 * case aside. Lookup folds case too, and style lookup falls back to the default style for an
 * unknown id.
 */
#include "core/kit/title_presets.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace corvelin {
namespace {

std::vector<std::string> ids_of(const std::vector<TitlePreset>& presets) {
  std::vector<std::string> ids;
  for (const TitlePreset& p : presets) ids.push_back(p.id);
  return ids;
}

TEST(TitlePresets, BuiltInPresetsCarryTheirOwnSettings) {
  const std::vector<TitlePreset> presets = title_presets::built_in();
  // Stops the test on a mismatch, since the lines below index entries 1 to 4 and would read past
  // the end of a shorter list.
  ASSERT_EQ(ids_of(presets), (std::vector<std::string>{"label", "callout", "sectionHeader", "version", "caption"}));

  const TitlePreset& callout = presets[1];
  EXPECT_EQ(callout.style.backgroundColor, (RGBA{227 / 255.0, 70 / 255.0, 17 / 255.0, 1}));
  EXPECT_EQ(callout.animationDuration, Time{246'960'000});

  const TitlePreset& header = presets[2];
  EXPECT_EQ(header.firstLineScale, 0.55);
  EXPECT_EQ(header.style.lineSpacing, 0.05);
  EXPECT_EQ(header.animationIn, "slideUp");

  const TitlePreset& version = presets[3];
  // Unset, which is not the same as set to false.
  EXPECT_FALSE(version.style.uppercase.has_value());
  EXPECT_EQ(version.animationDuration, Time{282'240'000});

  const TitlePreset& caption = presets[4];
  EXPECT_EQ(caption.style.font, "Tilt Warp");
  EXPECT_EQ(caption.fontAsset, "fontsource:tilt-warp");
  EXPECT_EQ(caption.highlightColor, (RGBA{240 / 255.0, 86 / 255.0, 42 / 255.0, 1}));
  EXPECT_EQ(caption.position, (Point{0.5, 0.88}));
  EXPECT_EQ(caption.animationDuration, Time{70'560'000});
  for (const TitlePreset& p : presets) EXPECT_FALSE(p.pack.has_value()) << p.id;
}

TEST(TitlePresets, PackPresetsFollowUnlessTheyShadowABuiltInId) {
  auto pack = [](std::string id) { return TitlePreset::create(std::move(id), "Pack", "", TextStyle{}); };
  // Only ASCII letters fold: "CAPTİON" (a dotted capital I) is a different id.
  const auto presets =
      title_presets::with_pack_titles({pack("Label"), pack("labels"), pack("SECTIONHEADER"), pack("CAPTİON")});
  // "Label" and "SECTIONHEADER" fold to built-in ids and are dropped; "labels" stays because whole
  // ids are compared, not prefixes.
  EXPECT_EQ(ids_of(presets),
            (std::vector<std::string>{"label", "callout", "sectionHeader", "version", "caption", "labels", "CAPTİON"}));
  // The name is the built-in's, not "Pack", so the clashing pack entry did not replace it.
  EXPECT_EQ(presets[0].name, "Label");
}

TEST(TitlePresets, AllListsTheBuiltInPacksAfterTheBuiltIns) {
  EXPECT_EQ(ids_of(title_presets::all()),
            (std::vector<std::string>{"label", "callout", "sectionHeader", "version", "caption", "sv-backdrop",
                                      "sv-classic", "sv-highlight", "sv-mono"}));
}

TEST(TitlePresets, PresetByIdInAnyLetterCase) {
  EXPECT_EQ(title_presets::preset("Caption")->id, "caption");
  EXPECT_EQ(title_presets::preset("SECTIONHEADER")->id, "sectionHeader");
  EXPECT_FALSE(title_presets::preset("nothing"));
  EXPECT_FALSE(title_presets::preset(std::nullopt));
  EXPECT_EQ(title_presets::preset_style("nothing"), TextStyle::defaults());
  const auto caption = title_presets::preset_style("caption");
  EXPECT_EQ(caption.font, "Tilt Warp");
  EXPECT_EQ(caption.alignment, "center") << "unset fields come from the defaults";
}

}  // namespace
}  // namespace corvelin
