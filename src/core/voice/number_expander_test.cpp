/*
 * Checks the readings of written numbers, their order included, and then the helpers that build
 * them. The first table drives expansions over accepted forms and refused tokens; the second
 * follows spell_out across the point where words give way to grouped digits; the last test covers
 * parsing, digit names and duplicate removal. The cases are independent of one another.
 */
#include "core/voice/number_expander.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace corvelin::voice {
namespace {

using Readings = std::vector<WordSequence>;

// One call of expansions and its exact result. An empty readings list means the token must be
// refused.
struct ExpansionCase {
  std::string token;
  // The characters beside the token; {} in the table stands for none.
  std::optional<char32_t> before;
  std::optional<char32_t> after;
  Readings readings;
};

TEST(NumberExpander, Expansions) {
  // Some rows sit on the edges of the rules: 24:00 and 9:60 are the first hour and minute out of
  // range, and 3000 is the first number past those also read as two pairs.
  const ExpansionCase cases[] = {
      {"$5", {}, {}, {{"five", "dollars"}, {"five", "bucks"}}},
      {"50", U'$', {}, {{"fifty", "dollars"}, {"fifty", "bucks"}}},
      {"25%", {}, {}, {{"twenty", "five", "percent"}}},
      {"25", {}, U'%', {{"twenty", "five", "percent"}}},
      {"$5%", {}, {}, {{"five", "dollars"}, {"five", "bucks"}}},  // money wins
      {"21st", {}, {}, {{"twenty", "first"}}},
      {"100th", {}, {}, {{"one", "hundredth"}}},
      {"20TH", {}, {}, {{"twentieth"}}},
      {"13th", {}, {}, {{"thirteenth"}}},
      {"12th", {}, {}, {{"twelfth"}}},
      {"1th", {}, {}, {{"first"}}},  // the suffix is not checked against the number
      {"th", {}, {}, {}},
      {"1,000", {}, {}, {{"one", "thousand"}, {"ten", "hundred"}, {"one", "zero", "zero", "zero"}}},
      {"1999",
       {},
       {},
       {{"one", "thousand", "nine", "hundred", "ninety", "nine"},
        {"nineteen", "ninety", "nine"},
        {"one", "nine", "nine", "nine"}}},
      {"2005", {}, {}, {{"two", "thousand", "five"}, {"twenty", "five"}, {"two", "zero", "zero", "five"}}},
      {"1900",
       {},
       {},
       {{"one", "thousand", "nine", "hundred"}, {"nineteen", "hundred"}, {"one", "nine", "zero", "zero"}}},
      {"3000", {}, {}, {{"three", "thousand"}, {"three", "zero", "zero", "zero"}}},  // past the years
      {"7", {}, {}, {{"seven"}}},  // the digit reading repeats the number's and is dropped
      {"42", {}, {}, {{"forty", "two"}, {"four", "two"}}},
      {" 42\n", {}, {}, {{"forty", "two"}, {"four", "two"}}},
      {"9:05", {}, {}, {{"nine", "oh", "five"}}},
      {"10:30", {}, {}, {{"ten", "thirty"}}},
      {"9:5", {}, {}, {{"nine", "five"}}},
      {"9:00", {}, {}, {{"nine", "oh", "zero"}}},
      {"24:00", {}, {}, {}},
      {"9:60", {}, {}, {}},
      {"1:2:3", {}, {}, {}},
      {"3.14", {}, {}, {{"three", "point", "one", "four"}}},
      {"$3.50", {}, {}, {{"three", "point", "five", "zero"}}},
      {"3.", {}, {}, {}},
      {"1.2.3", {}, {}, {}},
      {"abc", {}, {}, {}},
      {"\u00BD", {}, {}, {}},
      {"-5", {}, {}, {}},
      {"", {}, {}, {}},
      {"   ", {}, {}, {}},
      {"12345678901234567890", {}, {}, {}},  // beyond 64 bits
      {"\u0663", {}, {}, {}},                // a digit, but not an ASCII one
  };
  // The vectors are compared whole, so a reading out of order or an extra one fails; the token
  // names the row.
  for (const auto& c : cases) EXPECT_EQ(expansions(c.token, c.before, c.after), c.readings) << c.token;
}

TEST(NumberExpander, SpellOut) {
  // Both sides of the 10^18 limit are here. The smallest 64-bit value has no positive counterpart
  // in its type, so it exercises the unsigned magnitude.
  const std::pair<std::int64_t, std::string> cases[] = {
      {0, "zero"},
      {19, "nineteen"},
      {20, "twenty"},
      {42, "forty-two"},
      {-7, "minus seven"},
      {100, "one hundred"},
      {1'234'567, "one million two hundred thirty-four thousand five hundred sixty-seven"},
      {999'999'999'999'999'999,
       "nine hundred ninety-nine quadrillion nine hundred ninety-nine trillion nine hundred ninety-nine billion nine "
       "hundred ninety-nine million nine hundred ninety-nine thousand nine hundred ninety-nine"},
      {1'000'000'000'000'000'000, "1,000,000,000,000,000,000"},
      {std::numeric_limits<std::int64_t>::min(), "minus 9,223,372,036,854,775,808"},
      {std::numeric_limits<std::int64_t>::max(), "9,223,372,036,854,775,807"},
  };
  for (const auto& [n, text] : cases) EXPECT_EQ(spell_out(n), text) << n;

  EXPECT_EQ(integer_words(42), (WordSequence{"forty", "two"}));
  EXPECT_EQ(integer_words(-1), (WordSequence{"minus", "one"}));
  // The grouping commas of spell_out are gone after normalising, which leaves one word.
  EXPECT_EQ(integer_words(1'000'000'000'000'000'000), (WordSequence{"1000000000000000000"}));
}

TEST(NumberExpander, Helpers) {
  EXPECT_EQ(parse_integer("+12"), 12);
  EXPECT_EQ(parse_integer("-9223372036854775808"), std::numeric_limits<std::int64_t>::min());
  // Among the reasons for refusal are missing digits, two signs, a trailing space, an exponent and
  // a prefix; 9223372036854775808 is one above the largest value.
  for (const char* refused : {"", "+", "-", "+-1", "1 ", "9223372036854775808", "1e3", "0x10"})
    EXPECT_EQ(parse_integer(refused), std::nullopt) << refused;

  EXPECT_EQ(digit_word(U'0'), "zero");
  EXPECT_EQ(digit_word(U'9'), "nine");
  EXPECT_EQ(digit_word(U'a'), std::nullopt);
  EXPECT_EQ(digit_word(0x0663), std::nullopt);

  // The first of the repeated sequences stays in place; {"a"} and {"a", "b"} differ, since whole
  // sequences are compared.
  EXPECT_EQ(unique({{"a"}, {}, {"b"}, {"a"}, {"a", "b"}}), (Readings{{"a"}, {"b"}, {"a", "b"}}));
}

}  // namespace
}  // namespace corvelin::voice
