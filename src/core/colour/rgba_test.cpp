/*
 * Checks the colour's JSON and hex forms, and the JSON form of a point, mostly through tables of
 * input and expected result. Failed reads are compared by their error text, so wording and key
 * path are covered too.
 */
#include "core/colour/rgba.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "core/geometry/point.h"
#include "core/json/parse.h"
#include "core/json/testing/json_test_support.h"
#include "core/json/writer.h"

namespace corvelin {
namespace {

using testing_support::read_then_write;

// A null alpha counts as missing and becomes 1, but a null required channel is an error. Values
// such as 2 and -1 pass unchanged, and the unknown key x is dropped.
TEST(RGBA, ReadsAndWrites) {
  struct Case {
    const char* json;
    const char* result;
  };
  const Case cases[] = {
      {R"({"r":1,"g":0.5,"b":0})", R"({"a":1,"b":0,"g":0.5,"r":1})"},
      {R"({"r":1,"g":0.5,"b":0,"a":null})", R"({"a":1,"b":0,"g":0.5,"r":1})"},
      {R"({"r":2,"g":-1,"b":0,"a":0.25,"x":9})", R"({"a":0.25,"b":0,"g":-1,"r":2})"},
      {R"({"g":0,"b":0})", R"(error: r: no value for key "r")"},
      {R"({"r":0,"g":null,"b":0})", R"(error: g: null for key "g")"},
      {R"({"r":0,"g":0,"b":"0"})", "error: b: expected a number"},
      {R"({"r":0,"g":0,"b":0,"a":true})", "error: a: expected a number"},
      {R"([1,0,0])", "error: expected an object"},
  };
  for (const Case& c : cases) EXPECT_EQ(read_then_write<RGBA>(c.json), c.result) << c.json;
}

TEST(Point, ReadsAndWrites) {
  EXPECT_EQ(read_then_write<Point>(R"({"y":0.8,"x":0.2})"), R"({"x":0.2,"y":0.8})");
  EXPECT_EQ(read_then_write<Point>(R"({"x":1})"), R"(error: y: no value for key "y")");
  EXPECT_EQ(read_then_write<Point>("null"), "error: expected an object");
}

// Only one "#" is removed, so "##E34611" is left with seven characters and fails on length. "#E3
// 611" and "#+3461F" have the right length and fail on a character that is no hex digit.
TEST(RGBA, FromHex) {
  struct Case {
    const char* text;
    std::optional<RGBA> expected;
  };
  const Case cases[] = {
      {"#E34611", RGBA{227 / 255.0, 70 / 255.0, 17 / 255.0, 1}},
      {"  #e34611\n", RGBA{227 / 255.0, 70 / 255.0, 17 / 255.0, 1}},
      {"E34611", RGBA{227 / 255.0, 70 / 255.0, 17 / 255.0, 1}},
      {"#FFFFFF80", RGBA{1, 1, 1, 128 / 255.0}},
      {"00000000", RGBA{0, 0, 0, 0}},
      {"\xe2\x80\x83#000000\xe2\x80\x83", RGBA{0, 0, 0, 1}},  // em spaces are white space too
      {"##E34611", std::nullopt},
      {"#E3461", std::nullopt},
      {"#E346111", std::nullopt},
      {"#E34611FF0", std::nullopt},
      {"#E3 611", std::nullopt},
      {"#E3461G", std::nullopt},
      {"#+3461F", std::nullopt},
      {"{E34611}", std::nullopt},
      {"#", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(RGBA::from_hex(c.text), c.expected) << c.text;
}

// Alpha never shows in the result: the first and the fourth colour are not opaque, yet give six
// digits.
TEST(RGBA, Hex) {
  const double nan = std::nan("");
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    RGBA color;
    const char* hex;
  };
  const Case cases[] = {
      {RGBA{1.2, -0.1, nan, 0.3}, "#FF0000"},
      {RGBA{0.5, 0.5, 0.5, 1}, "#808080"},  // 127.5 rounds away from zero
      {RGBA{inf, -inf, 1, 1}, "#0000FF"},
      {RGBA{0, 0, 0, 0}, "#000000"},
      {RGBA{227 / 255.0, 70 / 255.0, 17 / 255.0, 1}, "#E34611"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.color.hex(), c.hex) << c.hex;

  // Both spellings and an explicit opaque alpha give the colour that hex writes back.
  for (const char* text : {"#1B2735", "1b2735", "#1B2735FF", " \t#1B2735\n"}) {
    const auto color = RGBA::from_hex(text);
    // Ends the test here on a failed read, before the empty optional would be dereferenced.
    ASSERT_TRUE(color.has_value()) << text;
    // The digits survive the trip through doubles: 1B is 27, stored as 27 / 255, and scaling with
    // rounding gives 27 again.
    EXPECT_EQ(color->hex(), "#1B2735") << text;
    EXPECT_EQ(color->a, 1.0) << text;
  }
}

}  // namespace
}  // namespace corvelin
