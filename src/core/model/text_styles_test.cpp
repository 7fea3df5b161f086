/*
 * Tests how a partial text style is resolved over a base, and how the old built-in look is removed
 * from titles. The two belong together: a field cleared by the upgrade is later filled from the
 * base, so the tests fix both what is cleared and what resolution then yields.
 */
#include "core/model/text_styles.h"

#include <cmath>

#include <gtest/gtest.h>

#include "core/json/parse.h"

namespace corvelin {
namespace {

// Takes JSON that is known to be valid, as both results are unwrapped without a check. A colour
// written without "a" gets alpha 1, which the expectations below rely on.
TextStyle style(const char* json) { return from_json<TextStyle>(parse(json).value()).value(); }

TEST(TextStyle, ResolvedOverTheDefaults) {
  const TextStyleResolved r = style(R"({"color":{"r":1,"g":0,"b":0}})").resolved_default();
  TextStyleResolved expected = TextStyle::defaults();
  expected.color = RGBA{1, 0, 0, 1};
  EXPECT_EQ(r, expected);
  EXPECT_EQ(expected.font, "SF Pro Display");
  EXPECT_EQ(expected.size, 64);
  EXPECT_EQ(expected.weight, 800);
  EXPECT_EQ(expected.alignment, "center");
  EXPECT_FALSE(expected.stroke_color);
  EXPECT_FALSE(expected.background_color);

  // Every field of a full style wins over the base, false and 0 included.
  const TextStyle full =
      style(R"({"font":"A","size":1,"weight":2,"color":{"r":0,"g":0,"b":1},)"
            R"("strokeColor":{"r":0,"g":1,"b":0},"strokeWidth":0,"backgroundColor":{"r":1,"g":1,"b":0},)"
            R"("alignment":"left","uppercase":true,"shadow":true,"lineSpacing":3})");
  // The base is made to disagree with the full style, with stroke width 5 against 0 and shadow
  // false against true, so a 0 mistaken for "not set" would show up as 5.
  TextStyleResolved base = TextStyle::defaults();
  base.stroke_width = 5;
  base.shadow = false;
  EXPECT_EQ(full.resolved(base),
            (TextStyleResolved{"A", 1, 2, {0, 0, 1, 1}, RGBA{0, 1, 0, 1}, 0, RGBA{1, 1, 0, 1}, "left", true, true, 3}));
}

// The style's own colour is chosen before its alpha is looked at, so an own alpha of 0 over a
// visible base gives no colour instead of falling back to the base. A NaN alpha is kept: only
// alphas known to be 0 or less are dropped.
TEST(TextStyle, ResolvedDropsInvisibleOutlineAndBoxColours) {
  const double nan = std::nan("");
  struct Case {
    const char* what;
    std::optional<RGBA> own;
    std::optional<RGBA> base;
    bool kept;
  };
  const Case cases[] = {
      {"own alpha 0", RGBA{0, 0, 0, 0}, std::nullopt, false},
      {"own alpha below 0", RGBA{0, 0, 0, -0.5}, std::nullopt, false},
      {"own alpha 0.01", RGBA{0, 0, 0, 0.01}, std::nullopt, true},
      {"own NaN alpha", RGBA{0, 0, 0, nan}, std::nullopt, true},
      {"base alpha 0, style silent", std::nullopt, RGBA{0, 0, 0, 0}, false},
      {"base alpha 1, style silent", std::nullopt, RGBA{0, 0, 0, 1}, true},
      {"own alpha 0 over a visible base", RGBA{0, 0, 0, 0}, RGBA{0, 0, 0, 1}, false},
      {"neither", std::nullopt, std::nullopt, false},
  };
  for (const Case& c : cases) {
    TextStyle s;
    // The same colours go into outline and box, so each row checks both fields.
    s.strokeColor = c.own;
    s.backgroundColor = c.own;
    TextStyleResolved base = TextStyle::defaults();
    base.stroke_color = c.base;
    base.background_color = c.base;
    const TextStyleResolved r = s.resolved(base);
    EXPECT_EQ(r.stroke_color.has_value(), c.kept) << c.what;
    EXPECT_EQ(r.background_color.has_value(), c.kept) << c.what;
  }
}

// Font and uppercase equal the old look and go, as does the 0.4 s duration. Size 72 differs from
// the old 64 and stays, as do the text and the preset.
TEST(LegacyTextStyles, UpgradeClearsOnlyExactOldValues) {
  TextContent old;
  old.text = "Hi";
  old.preset = "callout";
  old.style = style(R"({"font":"SF Pro Display","size":72,"uppercase":false})");
  old.animationDuration = Time{282'240'000};
  TextContent expected = old;
  expected.style = style(R"({"size":72})");
  expected.animationDuration.reset();
  EXPECT_EQ(LegacyTextStyles::upgrade(old), expected);

  // The whole old look goes; the colours it never set stay.
  TextContent all;
  all.style = LegacyTextStyles::defaults();
  all.style.strokeColor = RGBA{1, 1, 1, 1};
  // An invisible box colour stays as well: the upgrade compares values with the old look and
  // leaves dropping by alpha to resolution.
  all.style.backgroundColor = RGBA{0, 0, 0, 0};
  TextStyle kept;
  kept.strokeColor = all.style.strokeColor;
  kept.backgroundColor = all.style.backgroundColor;
  EXPECT_EQ(LegacyTextStyles::upgrade(all).style, kept);

  // Near misses stay as they are.
  TextContent near;
  // Each value just misses the old one, for instance by letter case in the font and in "Center",
  // or by half a point in the size.
  near.style = style(R"({"font":"sf pro display","size":64.5,"color":{"r":1,"g":1,"b":1,"a":0.99},)"
                     R"("alignment":"Center","shadow":true,"strokeWidth":-1})");
  // There are 705,600,000 ticks in a second, so 14,700 ticks is one step of the 48 kHz grid,
  // enough to keep the duration.
  near.animationDuration = Time{282'240'000 + 14'700};
  EXPECT_EQ(LegacyTextStyles::upgrade(near), near);

  const TextStyle legacy = LegacyTextStyles::defaults();
  // Resolving over a blank base gives the full defaults only if the old look itself supplies the
  // fields where the two differ.
  EXPECT_EQ(legacy.resolved(TextStyleResolved{}), TextStyle::defaults());
  EXPECT_FALSE(legacy.strokeColor);
  EXPECT_FALSE(legacy.backgroundColor);
}

}  // namespace
}  // namespace corvelin
