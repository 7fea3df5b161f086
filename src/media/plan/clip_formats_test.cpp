/*
 * Checks what a format's override does to a clip's picture (hiding it, reframing it, switching its
 * cut-out) and how a format is found by name or id. Small builders each set one aspect of an
 * override, and clip_with() files them under the format name that the lookups use as key.
 */
#include "media/plan/clip_formats.h"

#include <gtest/gtest.h>

namespace corvelin {
namespace {

// Left empty: naming no format means the primary one, so no override applies.
const std::optional<std::string> kPrimary;
const std::optional<std::string> kVertical = "vertical";

FormatOverride hiding() {
  FormatOverride o;
  o.hidden = true;
  return o;
}

FormatOverride framing(Transform t, Crop c) {
  FormatOverride o;
  o.transform = t;
  o.crop = c;
  return o;
}

FormatOverride cutout_switch(bool on) {
  FormatOverride o;
  o.cutout = on;
  return o;
}

// The clip is given video settings even when the map is empty, because the overrides live inside
// them. Tests that need a clip without any use Clip{}.
Clip clip_with(std::map<std::string, FormatOverride> overrides, std::optional<Cutout> cutout = std::nullopt) {
  Clip clip;
  clip.video = VideoProperties{};
  clip.video->formatOverrides = std::move(overrides);
  clip.video->cutout = cutout;
  return clip;
}

TEST(ClipFormats, HiddenOnlyUnderItsExactFormat) {
  const Clip clip = clip_with({{"vertical", hiding()}, {"square", FormatOverride{}}});
  EXPECT_FALSE(clip_formats::is_hidden_in_format(clip, kPrimary));
  EXPECT_TRUE(clip_formats::is_hidden_in_format(clip, kVertical));
  EXPECT_FALSE(clip_formats::is_hidden_in_format(clip, std::string("Vertical")));
  // This format has an entry, but a default override doesn't hide, so having an entry isn't
  // enough.
  EXPECT_FALSE(clip_formats::is_hidden_in_format(clip, std::string("square")));
  EXPECT_FALSE(clip_formats::is_hidden_in_format(Clip{}, kVertical));

  EXPECT_TRUE(clip_formats::resolved_video_in_format(clip, Time{}, kPrimary).has_value());
  EXPECT_FALSE(clip_formats::resolved_video_in_format(clip, Time{}, kVertical).has_value());
}

TEST(ClipFormats, FormatsAreFoundByNameThenById) {
  ProjectSettings settings;
  // The second format's name equals the first one's id, so looking up "portrait" shows which match
  // takes precedence.
  settings.alternateFormats = {OutputFormat{"portrait", "Short (9:16)", 1080, 1920},
                               OutputFormat{"square", "portrait", 1080, 1080}};
  // The expected values point into the settings' own vector, so the comparison is by identity and
  // the vector must not change after this.
  const std::pair<std::optional<std::string>, const OutputFormat*> cases[] = {
      {std::nullopt, nullptr},
      {std::string("Short (9:16)"), &settings.alternateFormats[0]},
      {std::string("square"), &settings.alternateFormats[1]},
      {std::string("portrait"), &settings.alternateFormats[1]},  // a name wins over another format's id
      {std::string("Square"), nullptr},
  };
  for (const auto& [format, want] : cases)
    EXPECT_EQ(clip_formats::output_format_named(settings, format), want) << format.value_or("(none)");
}

TEST(ClipFormats, OverrideReplacesFramingAndKeyframes) {
  Transform portrait;
  portrait.position = {0.5, 0.25};
  portrait.scale = 3;
  const Crop trimmed{0.1, 0, 0.1, 0};
  Clip clip = clip_with({{"vertical", framing(portrait, trimmed)}});
  clip.video->opacity = 0.5;
  clip.keyframes["video.transform.scale"] = {Keyframe{Time::from_seconds(0), ParamValue::number(2)},
                                             Keyframe{Time::from_seconds(1), ParamValue::number(4)}};

  // With no format the keyframes decide, and at 1 s the second key gives scale 4.
  const auto primary = clip_formats::resolved_video_in_format(clip, Time::from_seconds(1), kPrimary);
  ASSERT_TRUE(primary);
  EXPECT_DOUBLE_EQ(primary->transform.scale, 4);
  EXPECT_EQ(primary->crop, Crop{});

  const auto vertical = clip_formats::resolved_video_in_format(clip, Time::from_seconds(1), kVertical);
  ASSERT_TRUE(vertical);
  // At the same time the override's scale of 3 wins over the keyframed 4.
  EXPECT_EQ(vertical->transform, portrait);
  EXPECT_EQ(vertical->crop, trimmed);
  EXPECT_DOUBLE_EQ(vertical->opacity, 0.5);  // what the override leaves alone stays the clip's

  // A clip without video settings gets the defaults in every format.
  const auto plain = clip_formats::resolved_video_in_format(Clip{}, Time{}, kVertical);
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->transform, Transform{});
}

TEST(ClipFormats, CutoutSwitchNeedsCutoutSettings) {
  // An override that holds false is still set, which differs from one that leaves the switch out,
  // as in the last case below.
  const FormatOverride off = cutout_switch(false);
  const auto without = clip_formats::resolved_video_in_format(clip_with({{"vertical", off}}), Time{}, kVertical);
  ASSERT_TRUE(without);
  // The switch alone must not give the clip cut-out settings.
  EXPECT_FALSE(without->cutout.has_value());

  const auto with = clip_formats::resolved_video_in_format(clip_with({{"vertical", off}}, Cutout{}), Time{}, kVertical);
  ASSERT_TRUE(with && with->cutout);
  EXPECT_FALSE(with->cutout->enabled);

  const auto kept =
      clip_formats::resolved_video_in_format(clip_with({{"vertical", FormatOverride{}}}, Cutout{}), Time{}, kVertical);
  ASSERT_TRUE(kept && kept->cutout);
  // Without a switch in the override, the enabled state of the clip's own settings comes through.
  EXPECT_TRUE(kept->cutout->enabled);
}

}  // namespace
}  // namespace corvelin
