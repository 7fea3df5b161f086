/*
 * Feeds typed strings to typed_value and paused_text and compares what they commit. With a slider
 * the text comes back as a number held to the range, as a notice, or as nothing when it is blank;
 * without one it comes back as text. The tables check value and notice together, so a commit that
 * arrives with a stray notice fails as well.
 */
#include "app/inspector/field_edit.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace corvelin::app::inspector {
namespace {

// The step of 1 matters for the 12.34 case: a commit of 12 would mean the step had been applied.
Slider hundred() {
  Slider s;
  s.format = Format{Format::Number{0}};
  s.field = Field::Opacity;
  s.min = 0;
  s.max = 100;
  s.step = 1;
  return s;
}

TEST(TypedValue, SliderNumbersAreReadAndHeldToTheRange) {
  struct Case {
    std::string text;
    std::optional<double> committed;
    std::optional<std::string> notice;
  };
  const std::vector<Case> cases = {
      {"250", 100, std::nullopt},
      {"-5", 0, std::nullopt},
      {"\u22125", 0, std::nullopt},
      {"12 px", 12, std::nullopt},
      {"12.34", 12.34, std::nullopt},  // held to the range, not snapped to the step
      {"abc", std::nullopt, "abc isn't a number."},
      {"1e400", std::nullopt, "1e400 isn't a number."},
      {"nan", std::nullopt, "nan isn't a number."},
      {"\u2212", std::nullopt, "\u2212 isn't a number."},
      {"   ", std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt},
      {"\x01\x02", std::nullopt, "\x01\x02 isn't a number."},
  };
  for (const Case& c : cases) {
    const TypedOutcome out = typed_value(Field::Opacity, hundred(), c.text);
    // The expected number is wrapped as an optional input, so one comparison covers both a commit
    // and the lack of one.
    EXPECT_EQ(out.value, c.committed ? std::optional(FieldInput::number(*c.committed)) : std::nullopt) << c.text;
    EXPECT_EQ(out.notice, c.notice) << c.text;
  }
  // A percentage slider reads "25" as a quarter.
  Slider percent = hundred();
  percent.format = Format{Format::Percent{0}};
  // The range is in the parsed unit, not the typed one: "25" parses to 0.25, which lies inside
  // 0..1.
  percent.max = 1;
  EXPECT_EQ(typed_value(Field::Opacity, percent, "25").value, FieldInput::number(0.25));
}

TEST(TypedValue, ALongPasteIsCutToEightyCharactersInTheNotice) {
  std::string pasted;
  for (int i = 0; i < 10'000; ++i) pasted += "\u00E9";  // two bytes each
  const TypedOutcome out = typed_value(Field::Opacity, hundred(), pasted);
  ASSERT_TRUE(out.notice);
  // Eighty characters of two bytes each end at byte 160; a cut at 80 bytes would keep only 40 of
  // them.
  EXPECT_EQ(*out.notice, pasted.substr(0, 160) + " isn't a number.");
  EXPECT_FALSE(out.value);
}

TEST(TypedValue, TextsAreTrimmedButTheBodyKeepsItsLines) {
  struct Case {
    Field field;
    std::string text;
    std::string committed;
  };
  // Only a bar with a space on both sides breaks a line: in " a |b | " the first bar stays, the
  // last becomes the break, and the leading space is kept.
  const std::vector<Case> cases = {
      {Field::CardTitle, "  Hello  ", "Hello"},
      {Field::CardTitle, "   ", ""},  // a blank text commits an empty text
      {Field::CardTitle, "a | b", "a | b"},
      {Field::TextBody, "First line | Second line", "First line\nSecond line"},
      {Field::TextBody, " a |b | ", " a |b\n"},
      {Field::TextBody, "\u65E5\u672C | \U0001F600", "\u65E5\u672C\n\U0001F600"},
  };
  for (const Case& c : cases) {
    const TypedOutcome out = typed_value(c.field, std::nullopt, c.text);
    EXPECT_EQ(out.value, FieldInput::text(c.committed)) << c.text;
    EXPECT_FALSE(out.notice);
  }
}

TEST(TypedValue, APauseCommitsOnlyAWrittenText) {
  // Unlike typed_value, which commits an empty text for a blank title, a pause commits nothing.
  EXPECT_EQ(paused_text(" 120 "), "120");
  EXPECT_EQ(paused_text(" \t "), std::nullopt);
  EXPECT_EQ(paused_text(""), std::nullopt);
}

}  // namespace
}  // namespace corvelin::app::inspector
