#include "core/script/script_word_key.h"

#include <string>

#include <gtest/gtest.h>

namespace corvelin {
namespace {

TEST(ScriptWordKey, Key) {
  const std::pair<const char*, const char*> cases[] = {
      {"Caf\xC3\xA9,", "cafe"},
      {"cafe", "cafe"},
      {"CAF\xC3\x89", "cafe"},        // upper case folds after lower-casing
      {"e\xCC\x81t\xC3\xA9", "ete"},  // combining acute dropped
      {"\xC3\x91"
       "and\xC3\xBA",
       "nandu"},
      {"\xC5\x81\xC3\xB3"
       "d\xC5\xBA",
       "\xC5\x82odz"},  // ł has no folding, ó and ź do
      {"Stra\xC3\x9F"
       "e",
       "stra\xC3\x9F"
       "e"},                            // ß stays
      {"\xC4\xB0stanbul", "istanbul"},  // İ lower-cases to i and a dropped dot
      {"Don't", "dont"},
      {"it\xE2\x80\x99s", "its"},
      {"well-known", "wellknown"},
      {"1,000", "thousand"},
      {"10", "ten"},
      {"Ten", "ten"},
      {"0", "zero"},
      {"100", "hundred"},
      {"21", "21"},
      {"007", "007"},
      {"\xE2\x85\xAB", "\xE2\x85\xBB"},  // Roman numeral twelve: lower-cased, kept
      {"\xE2\x80\x94", ""},
      {"", ""},
  };
  for (const auto& [word, key] : cases) EXPECT_EQ(script_aligner::key(word), key) << word;
}

TEST(ScriptWordKey, Number) {
  EXPECT_EQ(script_aligner::number("19"), "nineteen");
  EXPECT_EQ(script_aligner::number("90"), "ninety");
  EXPECT_EQ(script_aligner::number("1000"), "thousand");
  EXPECT_EQ(script_aligner::number("21"), std::nullopt);
  EXPECT_EQ(script_aligner::number("ten"), std::nullopt);
  EXPECT_EQ(script_aligner::number(""), std::nullopt);
}

TEST(ScriptWordKey, Score) {
  struct Case {
    const char* a;
    const char* b;
    int score;
  };
  const Case cases[] = {
      {"ten", "ten", 3},           {"", "", 3},
      {"colour", "color", 1},  // 6 characters, one edit
      {"cat", "cut", -1},      // too short to be near
      {"cats", "cuts", 1},         {"lights", "light", 1},
      {"abcd", "abcdef", -1},   // the longer has 6: one edit allowed, lengths differ by two
      {"abcdefg", "abcde", 1},  // the longer has 7: two edits allowed
      {"practise", "practice", 1}, {"talking", "talked", -1},  // three edits
      {"caf\xC3\xA9", "cafe", 1},                              // characters, not bytes
      {"word", "wxyz", -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(script_aligner::score(c.a, c.b), c.score) << c.a << " / " << c.b;
    EXPECT_EQ(script_aligner::score(c.b, c.a), c.score) << c.b << " / " << c.a;
  }
}

TEST(ScriptWordKey, EditDistance) {
  EXPECT_EQ(script_aligner::edit_distance("kitten", "sitting", 3), 3u);
  EXPECT_EQ(script_aligner::edit_distance("", "abc", 0), 3u);
  EXPECT_EQ(script_aligner::edit_distance("abc", "", 5), 3u);
  EXPECT_EQ(script_aligner::edit_distance("caf\xC3\xA9", "cafe", 1), 1u);
  // Stopping early still gives a value above the limit.
  EXPECT_GT(script_aligner::edit_distance("abcdefgh", "zyxwvuts", 1), 1u);
  EXPECT_EQ(script_aligner::edit_distance("abcdefgh", "zyxwvuts", 8), 8u);
  // Keys longer than the stack buffer.
  const std::string a(100, 'a');
  EXPECT_EQ(script_aligner::edit_distance(a, a + "b", 2), 1u);
}

}  // namespace
}  // namespace corvelin
