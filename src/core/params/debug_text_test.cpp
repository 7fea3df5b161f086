/*
 * Fixes the debug texts byte by byte, first for whole values and then for the escaping of quoted
 * strings. Both tests walk a table of input and expected text, so a new rule is covered by adding
 * a row.
 */
#include "core/params/debug_text.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace corvelin {
namespace {

TEST(DebugText, Table) {
  struct Case {
    std::string text;
    const char* expected;
  };
  // The texts are made while the table is built, and comparing a std::string with a const char*
  // compares contents, not addresses. The number rows cover both exponent forms, the sign of
  // negative zero, NaN and infinity.
  const Case cases[] = {
      {debug_text(RGBA{1, 0.5, 0, 1}), "RGBA { r: 1.0, g: 0.5, b: 0.0, a: 1.0 }"},
      {debug_text(Point{0.5, 0.25}), "Point { x: 0.5, y: 0.25 }"},
      {debug_text(ParamValue::number(40)), "Number(40.0)"},
      {debug_text(ParamValue::number(0.00005)), "Number(5e-5)"},
      {debug_text(ParamValue::number(1e16)), "Number(1e16)"},
      {debug_text(ParamValue::number(-0.0)), "Number(-0.0)"},
      {debug_text(ParamValue::number(std::nan(""))), "Number(NaN)"},
      {debug_text(ParamValue::number(-std::numeric_limits<double>::infinity())), "Number(-inf)"},
      {debug_text(ParamValue::boolean(true)), "Bool(true)"},
      {debug_text(ParamValue::string("warm")), "String(\"warm\")"},
      {debug_text(ParamValue::string("say \"hi\"")), R"(String("say \"hi\""))"},
      {debug_text(ParamValue::point({0.5, 0.25})), "Point(Point { x: 0.5, y: 0.25 })"},
      {debug_text(ParamValue::color({1, 0, 0, 1})), "Color(RGBA { r: 1.0, g: 0.0, b: 0.0, a: 1.0 })"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.text, c.expected);
}

TEST(DebugText, QuotedTextEscapes) {
  struct Case {
    std::string text;
    const char* expected;
  };
  // The NUL row passes its length, 3 + 1 + 3 = 7, because a plain literal would end at the NUL.
  // Rows that expect raw bytes use ordinary literals, since \x is not an escape inside R"(...)".
  // The precomposed é stays as it is, while e followed by a combining accent has the accent
  // escaped.
  const Case cases[] = {
      {"plain 'text'", R"("plain 'text'")"},
      {"a\tb\rc\nd", R"("a\tb\rc\nd")"},
      {std::string("nul\0end", 7), R"("nul\0end")"},
      {"back\\slash \"q\"", R"("back\\slash \"q\"")"},
      {"\x01\x1b\x7f", R"("\u{1}\u{1b}\u{7f}")"},
      {"caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x8e\xac",
       "\"caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x8e\xac\""},
      {"e\xcc\x81", R"("e\u{301}")"},                                           // combining acute accent
      {"\xc2\xa0|\xe2\x80\x8b|\xe2\x80\xa8", R"("\u{a0}|\u{200b}|\u{2028}")"},  // no-break space, zero width, line sep.
      {"\xc2\xad", R"("\u{ad}")"},                                              // soft hyphen, a format character
      {"\xee\x80\x80", R"("\u{e000}")"},                                        // private use
      {"\xcd\xb8", R"("\u{378}")"},                                             // unassigned
      {"bad\xff", "\"bad\xef\xbf\xbd\""},                                       // not UTF-8
  };
  for (const Case& c : cases) EXPECT_EQ(debug_quoted(c.text), c.expected) << c.expected;
}

}  // namespace
}  // namespace corvelin
