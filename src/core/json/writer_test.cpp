/*
 * Compares the writer's output with exact texts: layouts, string escapes, the slash pass and
 * number forms. Most values come from parse through writer_parsed, so those cases depend on the
 * parser as well. shortest_double_text is tested directly, and the last test reads the written
 * text back.
 */
#include "core/json/writer.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "core/json/number_text.h"
#include "core/json/parse.h"

namespace corvelin {
namespace {

// A failed parse is recorded without stopping the test, and the default Json returned keeps the
// caller from dereferencing an error.
Json writer_parsed(std::string_view text) {
  auto r = parse(text);
  EXPECT_TRUE(r) << text;
  return r ? *r : Json();
}

TEST(Writer, CompactAndPrettyLayouts) {
  const Json v = writer_parsed("[1,[2,[]],{}]");
  EXPECT_EQ(to_compact(v), "[1,[2,[]],{}]");
  EXPECT_EQ(to_pretty(v), "[\n  1,\n  [\n    2,\n    [\n\n    ]\n  ],\n  {\n\n  }\n]");
  EXPECT_EQ(to_pretty(Json(Array())), "[\n\n]");
  EXPECT_EQ(to_pretty(Json(Object())), "{\n\n}");
  // The members come out as a, b because an object holds them sorted by key, not in the order they
  // were read.
  EXPECT_EQ(to_pretty(writer_parsed(R"({"b":1,"a":2})")), "{\n  \"a\" : 2,\n  \"b\" : 1\n}");
}

TEST(Writer, Strings) {
  const Json s(std::string("\t\"\\\x01\x1F/\x7F\xC3\xA9", 9));
  EXPECT_EQ(to_compact(s), "\"\\t\\\"\\\\\\u0001\\u001f/\x7F\xC3\xA9\"");
  // The explicit length keeps the NUL; built from the literal alone, the string would be empty.
  EXPECT_EQ(to_compact(Json(std::string("\0", 1))), "\"\\u0000\"");
  // Plain bytes are copied several at a time: an escaped byte at every position of such a step.
  for (std::size_t before = 0; before < 18; ++before) {
    // Leads of 0 to 17 bytes put the escaped byte at each offset of the first two eight-byte steps
    // and just past them. The lead after the escapes varies what is left for the byte loop: 17
    // bytes are two steps and one byte.
    const std::string lead(before, 'a');
    EXPECT_EQ(to_compact(Json(lead + "\x1F\"" + lead)), "\"" + lead + "\\u001f\\\"" + lead + "\"");
    // 0x7F, bytes from 0x80 up and the space, the lowest plain value, must all pass unescaped.
    EXPECT_EQ(to_compact(Json(lead + "\x7F\xC3\xA9 ")), "\"" + lead + "\x7F\xC3\xA9 \"");
  }
}

TEST(Writer, SlashPass) {
  const Json v = writer_parsed(R"({"a/b":"c/d","e":"\\/"})");
  EXPECT_EQ(to_compact(v), R"({"a/b":"c/d","e":"\\/"})");
  // The value of "e" is a backslash and a slash. The backslash is doubled by the writer and the
  // slash gets its own in the second pass, which makes three backslashes.
  EXPECT_EQ(to_string_escaping_slashes(v, false), R"({"a\/b":"c\/d","e":"\\\/"})");
  EXPECT_EQ(to_string_escaping_slashes(v, true), "{\n  \"a\\/b\" : \"c\\/d\",\n  \"e\" : \"\\\\\\/\"\n}");
}

TEST(Writer, NumberTexts) {
  struct Case {
    Json value;
    std::string text;
  };
  // Pairs on either side of a limit show which form a number takes: 18446744073709551615 stays
  // exact, while one more is rounded as a double. 1e400 is too large for a double yet keeps its
  // text, and 1e-400 becomes 0. The sign of zero survives in -0.0 but not in -0.
  const Case cases[] = {
      {writer_parsed("1.0"), "1"},
      {writer_parsed("1E+2"), "100"},
      {writer_parsed("-0"), "0"},
      {writer_parsed("-0.0"), "-0"},
      {writer_parsed("007"), "7"},
      {writer_parsed("00"), "0"},
      {writer_parsed("0"), "0"},
      {writer_parsed("-7"), "-7"},
      {writer_parsed("123456789012345678"), "123456789012345678"},
      {writer_parsed("-123456789012345678"), "-123456789012345678"},
      {writer_parsed("-0123"), "-123"},
      {writer_parsed("9223372036854775807"), "9223372036854775807"},
      {writer_parsed("1.50"), "1.5"},
      {writer_parsed("1e3"), "1000"},
      {writer_parsed("1e400"), "1e400"},
      {writer_parsed("1e-400"), "0"},
      {writer_parsed("18446744073709551615"), "18446744073709551615"},
      {writer_parsed("18446744073709551616"), "1.8446744073709552e+19"},
      {Json(Num::integer(-5)), "-5"},
      {Json(Num::integer(INT64_MIN)), "-9223372036854775808"},
      {Json(1.0), "1"},
      {Json(1e16), "1e+16"},
      {Json(std::nan("")), "null"},
      {Json(std::numeric_limits<double>::infinity()), "null"},
  };
  for (const auto& c : cases) EXPECT_EQ(to_compact(c.value), c.text);
}

TEST(ShortestDoubleText, ShortestRoundTrip) {
  struct Case {
    double x;
    const char* text;
  };
  // Exponents start below 0.0001 and at 2^53: 9007199254740991 is written out and 9007199254740992
  // is not. NaN and the infinities have texts here, though the writer puts null for them.
  const Case cases[] = {
      {1.0, "1"},
      {-2.25, "-2.25"},
      {100.0, "100"},
      {0.1, "0.1"},
      {0.1 + 0.2, "0.30000000000000004"},
      {1.0 / 3.0, "0.3333333333333333"},
      {0.0001, "0.0001"},
      {0.00012, "0.00012"},
      {0.00001, "1e-05"},
      {0.000012, "1.2e-05"},
      {0.000015, "1.5e-05"},
      {123.456, "123.456"},
      {1e15, "1000000000000000"},
      {9007199254740991.0, "9007199254740991"},
      {9007199254740992.0, "9.007199254740992e+15"},
      {1e16, "1e+16"},
      {1e100, "1e+100"},
      {std::numeric_limits<double>::denorm_min(), "5e-324"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
      {0.0, "0"},
      {-0.0, "-0"},
      {std::nan(""), "nan"},
      {std::numeric_limits<double>::infinity(), "inf"},
      {-std::numeric_limits<double>::infinity(), "-inf"},
  };
  for (const auto& c : cases) EXPECT_EQ(shortest_double_text(c.x), c.text) << c.text;
}

TEST(Writer, ParsedDocumentsRoundTrip) {
  const char* doc = R"({"clips":[{"id":"clip_ab","start":1.5,"name":"caf\u00e9 \"x\""}],"n":null,"t":true})";
  const Json v = writer_parsed(doc);
  EXPECT_EQ(writer_parsed(to_compact(v)), v);
  EXPECT_EQ(writer_parsed(to_pretty(v)), v);
  EXPECT_EQ(writer_parsed(to_string_escaping_slashes(v, true)), v);
}

}  // namespace
}  // namespace corvelin
