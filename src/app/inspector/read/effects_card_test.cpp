#include "app/inspector/read/effects_card.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/inspector/read/testing/card_lines.h"
#include "core/model/project.h"
#include "core/model/testing/test_timeline.h"
#include "core/params/effect_registry.h"

namespace corvelin::app::inspector::read {
namespace {

using testing::lines;
using Lines = std::vector<std::string>;
using PD = ParamDefinition;

// A catalogue whose "tone" effect has a choice before its numbers, and numbers with steps 0.5, 5 and none.
EffectRegistry tone_registry() {
  PD style = PD::create("style", "Style", ParamDefinitionKind::choice, ParamValue::string("warm"));
  style.min = 0;  // ranged, but not a number: counted, never shown
  style.max = 2;
  PD amount = PD::number("amount", "Amount", std::nullopt, 0.5, 0, 1, 0.5);
  PD spread = PD::number("spread", "Spread", "px", 10, 0, 100, 5);
  PD mix = PD::create("mix", "Mix", ParamDefinitionKind::number, ParamValue::number(0.25));
  mix.min = 0;
  mix.max = 1;
  PD backwards = PD::number("backwards", "Backwards", std::nullopt, 3, 10, 0, 0);  // min above max, no usable step
  PD open = PD::create("open", "Open", ParamDefinitionKind::number, ParamValue::number(1));  // no range
  return EffectRegistry::create(
      {EffectDefinition::create("tone", "Tone", "Colour", EffectDefinitionDomain::video, "",
                                {style, open, amount, spread, mix, backwards}, std::nullopt)});
}

Effect effect(std::string type, bool enabled = true, std::map<std::string, ParamValue> params = {}) {
  return Effect{"fx_" + type, std::move(type), enabled, std::move(params)};
}

TEST(EffectsCard, OneClipsEffectsWithTheirRangedNumbers) {
  Clip clip = test_timeline::media_clip("c", 0, 2);
  clip.video = VideoProperties{};
  clip.video->effects = {effect("tone", false, {{"spread", ParamValue::number(35)}}), effect("mystery")};
  const Track track = test_timeline::video("v", "Camera", RippleMode::cut, {clip});
  const std::vector<Found> found = {Found{&track.clips[0], &track, Kind::Camera}};

  const std::optional<Card> card = effects_card(found, 1, false, tone_registry());
  ASSERT_TRUE(card);
  EXPECT_EQ(card->title, "Effects");
  const Lines expected = {
      "Tone: off",  // disabled, and its sliders still listed
      "Amount: 0.5 (0 to 1 by 0.5)",
      "Spread (px): 35 (0 to 100 by 5)",
      "Mix: 0.25 (0 to 1 by 0.01)",
      "Backwards: 3.00 (0 to 10 by 0.01)",
      "[Remove Tone]",
      "mystery: on",  // a type the catalogue does not know: its id, no sliders
      "[Remove mystery]",
  };
  EXPECT_EQ(lines(*card), expected);
  // The choice takes ranged index 0, so the first slider is parameter 1.
  EXPECT_EQ(testing::fields(*card),
            (Lines{"EffectOn(false0)", "EffectAmount(false01)", "EffectAmount(false02)", "EffectAmount(false03)",
                   "EffectAmount(false04)", "EffectRemove(false0)", "EffectOn(false1)", "EffectRemove(false1)"}));
}

TEST(EffectsCard, OnlyForOneClipWithEffectsOfThatKind) {
  Clip picture_plain = test_timeline::media_clip("p", 0, 2);
  picture_plain.video = VideoProperties{};
  picture_plain.audio = AudioProperties{};
  picture_plain.audio->effects = {effect("compressor")};
  Clip both = test_timeline::media_clip("b", 2, 2);
  both.video = VideoProperties{};
  both.video->effects = {effect("vignette")};
  const Track track = test_timeline::video("v", "Camera", RippleMode::cut, {picture_plain, both});
  const Found plain{&track.clips[0], &track, Kind::Camera};
  const Found with_effects{&track.clips[1], &track, Kind::Camera};

  EXPECT_FALSE(effects_card({plain}, 1, false));  // no picture effects
  const auto sound = effects_card({plain}, 1, true);
  ASSERT_TRUE(sound);
  EXPECT_EQ(testing::fields(*sound)[0], "EffectOn(true0)");
  EXPECT_TRUE(effects_card({with_effects}, 1, false));
  EXPECT_FALSE(effects_card({plain, with_effects}, 2, false));  // two clips
  EXPECT_FALSE(effects_card({with_effects}, 2, false));         // one of two selected clips found
  EXPECT_FALSE(effects_card({with_effects}, 1, true));          // no sound properties

  // At most 255 effects, so every index fits its byte.
  Clip crowded = both;
  crowded.video->effects.assign(300, effect("mystery"));
  const Track many = test_timeline::video("m", "Camera", RippleMode::cut, {crowded});
  const auto card = effects_card({Found{&many.clips[0], &many, Kind::Camera}}, 1, false);
  ASSERT_TRUE(card);
  ASSERT_EQ(card->rows.size(), 255u * 2);
  EXPECT_EQ(testing::fields(*card).back(), "EffectRemove(false254)");
}

}  // namespace
}  // namespace corvelin::app::inspector::read
