/*
 * Checks the wording and limits of the meter and the kit lines with small tables of inputs and
 * expected results, calling the functions directly.
 */
#include "app/inspector/row_words.h"

#include <gtest/gtest.h>

#include "core/graphic_templates/template_file.h"

namespace corvelin::app::inspector {
namespace {

TEST(RowWords, TheMeterTurnsYellowOnlyPastOneAboveTheTarget) {
  struct Case {
    std::optional<double> loudness;
    bool over;
  };
  // With a target of -14 the limit is -13, and exactly -13 is not over yet.
  const Case cases[] = {{-13.0, false}, {-12.999, true}, {-20.0, false}, {std::nullopt, false}};
  for (const Case& c : cases) EXPECT_EQ(meter_over(c.loudness, -14.0), c.over) << c.loudness.value_or(0);
  // Goes from a loudness to its place on the scale and back: (-14 + 60) / 60 is about 0.767.
  EXPECT_DOUBLE_EQ(meter_lufs((-14.0 + 60) / 60), -14.0);
}

TEST(RowWords, TheTargetIsWholeWithARealMinus) {
  EXPECT_EQ(target_label(-14), "\u221214");
  EXPECT_EQ(target_label(-16.5), "\u221217");
  // Rounds to minus zero, which must be written without a sign.
  EXPECT_EQ(target_label(-0.2), "0");
  EXPECT_EQ(target_label(3), "3");
}

TEST(RowWords, AKitLineOffersTheKitOrTheDefault) {
  auto mark = [](std::optional<std::string> shown, std::uint8_t state, KitProp prop) {
    return KitMark{std::move(shown), true, state, prop};
  };
  struct Case {
    KitMark mark;
    std::optional<std::string> button;
  };
  // A kit value that is not followed gets its own button. Without a kit value only template
  // properties offer the default, and state 1 offers nothing in either case.
  const Case cases[] = {
      {mark("#E34611", 0, KitProp::CardAccent), "Use kit colour"},
      {mark("Inter", 2, KitProp::CardFont), "Use kit font"},
      {mark("Inter", 0, KitProp::of_template(StyleSlot::heading)), "Use kit font"},
      {mark("1.2", 0, KitProp::TemplateSpeed), "Use kit speed"},
      {mark("rise", 0, KitProp::TemplateMotion), "Use kit motion"},
      {mark("#E34611", 1, KitProp::CardAccent), std::nullopt},  // already follows: the badge, no button
      {mark(std::nullopt, 0, KitProp::TemplateSpeed), "Use the default"},
      {mark(std::nullopt, 0, KitProp::CardAccent), std::nullopt},
      {mark(std::nullopt, 1, KitProp::TemplateMotion), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(kit_button(c.mark), c.button) << c.mark.prop.debug();
}

}  // namespace
}  // namespace corvelin::app::inspector
