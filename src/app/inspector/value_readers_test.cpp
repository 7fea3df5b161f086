/*
 * Runs one table of inputs through the text, number, boolean and colour readers and compares what
 * each gives back as text. A refusal is shown behind an exclamation mark, so values and refusals
 * can share one expected column.
 */
#include "app/inspector/value_readers.h"

#include <cmath>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace corvelin::app::inspector::edit {
namespace {

// The shown callback is called only on success, since a refused result holds no value to pass to
// it.
template <class T>
std::string outcome(const Result<T, std::string>& r, std::string (*shown)(const T&)) {
  return r ? shown(*r) : "! " + r.error();
}
std::string shown_text(const std::string& t) { return "'" + t + "'"; }
// NaN is spelled out here because fmt would write it in lower case.
std::string shown_number(const double& n) { return std::isnan(n) ? "NaN" : fmt::format("{}", n); }
std::string shown_flag(const bool& b) { return b ? "on" : "off"; }
std::string shown_colour(const RGBA& c) { return c.hex(); }

TEST(ValueReaders, EachKindAgainstEachShape) {
  struct Case {
    FieldInput value;
    std::string text, number, boolean, colour;
  };
  const std::string not_text = "! That isn't text.";
  const std::string not_number = "! That isn't a number.";
  const std::string not_flag = "! That isn't on or off.";
  // 1e400 overflows to inf and NaN is accepted, as number leaves finiteness to finite_number. A
  // leading space or an empty text is refused, and the text is repeated exactly as sent, which
  // accounts for the double spaces.
  const std::vector<Case> cases = {
      {FieldInput::number(2.5), not_text, "2.5", not_flag, not_text},
      {FieldInput::flag(true), not_text, not_number, "on", not_text},
      {FieldInput::flag(false), not_text, not_number, "off", not_text},
      {FieldInput::text("1e3"), "'1e3'", "1000", not_flag, "! 1e3 isn't a colour: try #RRGGBB."},
      {FieldInput::text("ten"), "'ten'", "! ten isn't a number.", not_flag, "! ten isn't a colour: try #RRGGBB."},
      {FieldInput::text("+2"), "'+2'", "2", not_flag, "! +2 isn't a colour: try #RRGGBB."},
      {FieldInput::text("-0"), "'-0'", "-0", not_flag, "! -0 isn't a colour: try #RRGGBB."},
      {FieldInput::text("1e400"), "'1e400'", "inf", not_flag, "! 1e400 isn't a colour: try #RRGGBB."},
      {FieldInput::text("NaN"), "'NaN'", "NaN", not_flag, "! NaN isn't a colour: try #RRGGBB."},
      {FieldInput::text(" 5"), "' 5'", "!  5 isn't a number.", not_flag, "!  5 isn't a colour: try #RRGGBB."},
      {FieldInput::text(""), "''", "!  isn't a number.", not_flag, "!  isn't a colour: try #RRGGBB."},
      {FieldInput::text("#GG0000"), "'#GG0000'", "! #GG0000 isn't a number.", not_flag,
       "! #GG0000 isn't a colour: try #RRGGBB."},
      {FieldInput::text("#e34611"), "'#e34611'", "! #e34611 isn't a number.", not_flag, "#E34611"},
      {FieldInput::text("ünïcødé ✓"), "'ünïcødé ✓'", "! ünïcødé ✓ isn't a number.", not_flag,
       "! ünïcødé ✓ isn't a colour: try #RRGGBB."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(shown_text(std::get_if<std::string>(&c.value.value) ? std::get<std::string>(c.value.value) : "-"));
    EXPECT_EQ(outcome(text(c.value), shown_text), c.text);
    EXPECT_EQ(outcome(number(c.value), shown_number), c.number);
    EXPECT_EQ(outcome(boolean(c.value), shown_flag), c.boolean);
    EXPECT_EQ(outcome(colour(c.value), shown_colour), c.colour);
  }
  // -0 equals 0 in a comparison, so the sign bit is checked on its own.
  EXPECT_TRUE(std::signbit(*number(FieldInput::text("-0"))));
}

}  // namespace
}  // namespace corvelin::app::inspector::edit
