/*
 * Checks reading, writing and validation of the two highlight settings. The JSON test shows that
 * reading is lenient about ranges but strict about types: an amount of 120 passes through
 * unchanged, while the text "60" for a number fails. The problem tests build structs by position,
 * so the field order of Glow and Spotlight matters here, and they compare whole sentences, so new
 * wording or number formatting in problem() means new table entries.
 */
#include "core/model/highlights.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "core/json/parse.h"
#include "core/json/testing/json_test_support.h"
#include "core/json/writer.h"

namespace corvelin {
namespace {

using testing_support::read_then_write;

TEST(Highlights, ReadAndWrite) {
  EXPECT_EQ(read_then_write<Glow>("{}"), R"({"color":"{brand.accent}","size":24,"strength":60})");
  // Null takes the default as a missing key does, and 300 is kept although problem() refuses a
  // size over 120.
  EXPECT_EQ(read_then_write<Glow>(R"({"color":null,"strength":null,"size":300})"),
            R"({"color":"{brand.accent}","size":300,"strength":60})");
  EXPECT_EQ(read_then_write<Glow>(R"({"color":"#E34611","strength":"60"})"), "error: strength: expected a number");
  EXPECT_EQ(read_then_write<Glow>(R"({"color":1})"), "error: color: expected a string");
  EXPECT_EQ(read_then_write<Glow>("[]"), "error: expected an object");
  EXPECT_EQ(from_json<Glow>(parse("{}").value()).value(), Glow::defaults());

  EXPECT_EQ(read_then_write<Spotlight>("{}"), R"({"amount":55,"blur":0,"softness":24})");
  EXPECT_EQ(read_then_write<Spotlight>(R"({"amount":120,"blur":null})"), R"({"amount":120,"blur":0,"softness":24})");
  EXPECT_EQ(read_then_write<Spotlight>(R"({"softness":false})"), "error: softness: expected a number");
  EXPECT_EQ(read_then_write<Spotlight>("0"), "error: expected an object");
}

TEST(Glow, Token) {
  struct Case {
    const char* color;
    std::optional<std::string> token;
  };
  // The braces must enclose the whole text around an acceptable name: a leading space, a second
  // closing brace, an empty name or the capital in {Brand} gives no token.
  const Case cases[] = {
      {"{brand.accent}", "brand.accent"},
      {"{Brand}", std::nullopt},
      {"{}", std::nullopt},
      {"{", std::nullopt},
      {"#E34611", std::nullopt},
      {" {brand.accent}", std::nullopt},
      {"{brand.accent}}", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ((Glow{c.color, 60, 24}.token()), c.token) << c.color;
}

TEST(Glow, ProblemChecksStrengthThenSizeThenColour) {
  const double nan = std::nan("");
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    Glow glow;
    std::optional<std::string> problem;
  };
  // The second and third rows sit on the limits, strength 100 and 0 with size 120 and 1; the third
  // also shows that a hex colour may be lower case with spaces around it. The last row has a bad
  // colour too, yet the size is named because it is checked earlier.
  const Case cases[] = {
      {Glow{}, std::nullopt},
      {Glow{"#E34611", 100, 120}, std::nullopt},
      {Glow{"  #e34611 ", 0, 1}, std::nullopt},
      {Glow{"{brand.accent}", 100.5, 24}, "glow strength takes 0 to 100, not 100.5"},
      {Glow{"{brand.accent}", -3, 24}, "glow strength takes 0 to 100, not -3"},
      {Glow{"{brand.accent}", nan, 24}, "glow strength takes 0 to 100, not NaN"},
      {Glow{"{brand.accent}", 60, 0.5}, "glow size takes 1 to 120 (px on a 1080-pixel canvas), not 0.5"},
      {Glow{"{brand.accent}", 60, inf}, "glow size takes 1 to 120 (px on a 1080-pixel canvas), not inf"},
      {Glow{"{Brand}", 60, 24}, "glow color is #RRGGBB or a kit reference like {brand.accent}, not \"{Brand}\""},
      {Glow{"red", 60, 24}, "glow color is #RRGGBB or a kit reference like {brand.accent}, not \"red\""},
      // Only the first problem is reported.
      {Glow{"red", 200, 0}, "glow strength takes 0 to 100, not 200"},
      {Glow{"red", 50, 1e20}, "glow size takes 1 to 120 (px on a 1080-pixel canvas), not 100000000000000000000"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.glow.problem(), c.problem) << c.glow.color;
}

TEST(Spotlight, ProblemChecksAmountThenSoftnessThenBlur) {
  struct Case {
    Spotlight spotlight;
    std::optional<std::string> problem;
  };
  // Rows two and three hold the upper and lower limits. The last row breaks both amount and blur,
  // and the amount is the one reported.
  const Case cases[] = {
      {Spotlight{}, std::nullopt},
      {Spotlight{100, 100, 40}, std::nullopt},
      {Spotlight{0, 0, 0}, std::nullopt},
      {Spotlight{120, 24, 0}, "spotlight amount takes 0 to 100, not 120"},
      {Spotlight{55, 150, 0}, "spotlight softness takes 0 to 100, not 150"},
      {Spotlight{55, 24, 41}, "spotlight blur takes 0 to 40, not 41"},
      {Spotlight{55, 24, -0.5}, "spotlight blur takes 0 to 40, not -0.5"},
      {Spotlight{55, std::nan(""), 0}, "spotlight softness takes 0 to 100, not NaN"},
      {Spotlight{101, 24, 41}, "spotlight amount takes 0 to 100, not 101"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.spotlight.problem(), c.problem) << c.spotlight.amount << " " << c.spotlight.softness;
}

}  // namespace
}  // namespace corvelin
