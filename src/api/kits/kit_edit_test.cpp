// Kit edits: the token checks as one table, emptiness and backdrop equality.
#include "api/kits/kit_edit.h"

#include <gtest/gtest.h>

namespace corvelin::kits {
namespace {

// Each row goes through check_token and is held either against the value to store or against the
// refusal text. The stored rows show the tidying: outer spaces go, a colour is put in capitals and
// loses its alpha pair (#2255DD80 becomes #2255DD), an easing name gets its own spelling back, and
// a speed is cut to two decimals (1.234 becomes 1.23).
TEST(KitEdit, TokenChecks) {
  struct Case {
    std::string name;
    ParamValue value;
    std::optional<ParamValue> stored;  // none: refused
    std::string message;               // the refusal, when refused
  };
  // Ends in a space so that a row can add the refused value. The range is judged before rounding:
  // 0.499 and 2.001 are both refused, though two decimals would bring them to 0.5 and 2.
  const std::string speed_refusal = "motion.speed takes a number from 0.5 to 2, not ";
  const std::vector<Case> cases = {
      {"brand.accent", ParamValue::string(" #2255dd "), ParamValue::string("#2255DD"), ""},
      {"brand.accent", ParamValue::string("#2255DD80"), ParamValue::string("#2255DD"), ""},
      {"brand.accent", ParamValue::string("2255DD"), std::nullopt,
       "brand.accent takes a colour like #2255DD, not 2255DD."},
      {"brand.accent", ParamValue::number(3), std::nullopt, "brand.accent takes a colour like #2255DD, not 3.0."},
      {"brand.logo", ParamValue::number(3), ParamValue::number(3), ""},
      {"type.heading", ParamValue::string("  Inter "), ParamValue::string("Inter"), ""},
      {"type.heading", ParamValue::string("   "), std::nullopt, "type.heading takes a font family's name, like Inter."},
      {"type.heading", ParamValue::string("#FFFFFF"), std::nullopt,
       "type.heading takes a font family's name, like Inter."},
      {"type.heading", ParamValue::string("BADA55"), std::nullopt,
       "type.heading takes a font family's name, like Inter."},
      {"motion.ease", ParamValue::string("EASEINOUT"), ParamValue::string("easeInOut"), ""},
      {"motion.ease", ParamValue::number(1), std::nullopt, "motion.ease is one of easeInOut, easeOut, easeIn, linear."},
      {"motion.speed", ParamValue::string("2"), ParamValue::number(2), ""},
      {"motion.speed", ParamValue::string(" 1.5 "), ParamValue::number(1.5), ""},
      {"motion.speed", ParamValue::number(1.234), ParamValue::number(1.23), ""},
      {"motion.speed", ParamValue::number(0.5), ParamValue::number(0.5), ""},
      {"motion.speed", ParamValue::number(0.499), std::nullopt, speed_refusal + "0.499."},
      {"motion.speed", ParamValue::number(2.001), std::nullopt, speed_refusal + "2.001."},
      {"motion.speed", ParamValue::string("fast"), std::nullopt, speed_refusal + "fast."},
      {"Brand.Accent", ParamValue::string("anything"), ParamValue::string("anything"), ""},
      {"accent", ParamValue::string("#fff"), std::nullopt,
       "\"accent\" isn't a token name: two or more dotted parts, like brand.accent."},
      {"brand..accent", ParamValue::string("#fff"), std::nullopt,
       "\"brand..accent\" isn't a token name: two or more dotted parts, like brand.accent."},
  };
  for (const Case& c : cases) {
    const auto checked = check_token(c.name, c.value);
    if (c.stored) {
      // ASSERT rather than EXPECT, because the next line reads the stored value and a refusal has
      // none. A failing row therefore ends the test and the rows after it don't run.
      ASSERT_TRUE(checked) << c.name << ": " << checked.error().message;
      EXPECT_EQ(*checked, *c.stored) << c.name;
    } else {
      ASSERT_FALSE(checked) << c.name;
      EXPECT_EQ(checked.error().code, "badRequest");
      EXPECT_EQ(checked.error().message, c.message);
    }
  }
}

// Unlike brand.logo in the table above, which stores a number unchecked, a graphics name that
// isn't known is refused even with a plain number.
TEST(KitEdit, GraphicsTokensGoThroughTheirOwnCheck) {
  EXPECT_FALSE(check_token("graphics.radius", ParamValue::string("round")));
  EXPECT_FALSE(check_token("graphics.nothing", ParamValue::number(1)));
}

// Emptiness goes by whether an entry is there, not by whether it holds a value. An entry without
// one still asks for a change, so an edit made only of such entries must not be dropped as empty.
TEST(KitEdit, EmptinessCountsValuelessEntries) {
  EXPECT_TRUE(KitEdit{}.is_empty());
  KitEdit back_to_default;
  back_to_default.tokens["brand.accent"] = std::nullopt;
  EXPECT_FALSE(back_to_default.is_empty());
  KitEdit sound_out;
  sound_out.sounds["bed"] = std::nullopt;
  EXPECT_FALSE(sound_out.is_empty());
  KitEdit cleared;
  cleared.aspect = ClearChoice{};
  EXPECT_FALSE(cleared.is_empty());
  EXPECT_EQ(cleared.clone(), cleared);
}

// Pictures compare as paths, so doubled slashes, "." parts and a closing slash make no difference.
// Colours compare as exact text, where one trailing space is enough to differ.
TEST(KitEdit, BackdropEquality) {
  auto picture = [](const char* path) { return KitBackdrop{KitBackdrop::Picture{path}}; };
  auto solid = [](const char* colour) { return KitBackdrop{KitBackdrop::Solid{colour}}; };
  EXPECT_EQ(picture("logos/a.png"), picture("logos//a.png"));
  EXPECT_EQ(picture("logos/./a.png"), picture("logos/a.png/"));
  EXPECT_NE(picture("logos/a.png"), picture("logos/b.png"));
  EXPECT_EQ(solid("#101014"), solid("#101014"));
  EXPECT_NE(solid("#101014"), solid("#101014 "));
  // The text is the same on both sides; the kind of backdrop alone sets them apart.
  EXPECT_NE(solid("midnight"), (KitBackdrop{KitBackdrop::Gradient{"midnight"}}));
  EXPECT_EQ(KitBackdrop{}, KitBackdrop{KitBackdrop::None{}});
}

}  // namespace
}  // namespace corvelin::kits
