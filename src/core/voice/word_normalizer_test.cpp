/*
 * Pins down the exact text and the order of results that word matching depends on. The first test
 * runs a table of raw words through normalize; the others check the functions built on it,
 * comparing whole vectors so that a changed order fails as well as a changed spelling.
 */
#include "core/voice/word_normalizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvelin::voice {
namespace {

TEST(WordNormalizer, Normalize) {
  // The stray byte 0xFF is not valid UTF-8 and has to vanish without taking "abc" along. Its
  // literal is split in two because a hex escape would otherwise go on to swallow the letters a, b
  // and c as digits.
  const std::pair<std::string, std::string> cases[] = {
      {"Don\u2019t", "don't"},
      {"\u2014well\u2014", "well"},
      {"rock-\u2019n\u2019-roll", "rocknroll"},
      {"\u00A35", "5"},
      {"\u2019tis", "tis"},
      {"a\u2014b", "a-b"},
      {"NA\u00CFVE", "na\u00EFve"},
      {"NAI\u0308VE", "na\u00EFve"},  // composed first, so the mark joins its letter
      {"x-", "x"},
      {"-", ""},
      {"", ""},
      {"Um,", "um"},
      {"\uFB01ne", "fine"},    // compatibility forms unfold
      {"\uFF21\uFF22", "ab"},  // full-width letters
      {"STRASSE", "strasse"},
      {"\u0130stanbul", "i\u0307stanbul"},  // full lower-casing, no locale rules
      {"o\u02BCclock", "o'clock"},          // the modifier apostrophe
      {"x\u2212y", "x-y"},                  // the minus sign
      {"a--b", "ab"},                       // a mark needs a letter or number on both sides
      {"e\u0301", "\u00E9"},
      {"\xFF"
       "abc",
       "abc"},
  };
  for (const auto& [word, normal] : cases) EXPECT_EQ(normalize(word), normal) << word;
}

TEST(WordNormalizer, VariantsAndSequences) {
  // Each variant removes one kind of mark, so "oneilsmith", with both gone, is not expected.
  EXPECT_EQ(variants("O\u2019Neil-Smith"), (std::vector<std::string>{"o'neil-smith", "o'neilsmith", "oneil-smith"}));
  EXPECT_EQ(variants("well-known"), (std::vector<std::string>{"well-known", "wellknown"}));
  EXPECT_EQ(variants("Hello"), (std::vector<std::string>{"hello"}));
  EXPECT_TRUE(variants("\u2014").empty());

  EXPECT_EQ(sequences("Won\u2019t"), (std::vector<WordSequence>{{"won't"}, {"wont"}, {"will", "not"}}));
  EXPECT_EQ(sequences("cannot"), (std::vector<WordSequence>{{"cannot"}, {"can", "not"}}));
  EXPECT_EQ(sequences("Gonna"), (std::vector<WordSequence>{{"gonna"}, {"going", "to"}}));
  EXPECT_EQ(sequences("dont"), (std::vector<WordSequence>{{"dont"}}));  // only the normalised form is looked up
  EXPECT_TRUE(sequences("...").empty());

  std::vector<std::string> list{"a"};
  append_unique("a", list);
  append_unique("", list);
  append_unique("b", list);
  EXPECT_EQ(list, (std::vector<std::string>{"a", "b"}));
}

TEST(WordNormalizer, FillersAndLetters) {
  EXPECT_TRUE(is_filler("Um,"));
  EXPECT_TRUE(is_filler("LITERALLY"));
  // Fillers match as whole words; beginning with "like" is not enough.
  EXPECT_FALSE(is_filler("likes"));
  EXPECT_FALSE(is_filler(""));
  EXPECT_TRUE(is_you_know("You", "know,"));
  EXPECT_FALSE(is_you_know("you", "knew"));

  EXPECT_TRUE(is_letter_or_number("\u00E9t\u00E9"));
  EXPECT_TRUE(is_letter_or_number("\u00BD"));
  EXPECT_FALSE(is_letter_or_number("-a"));
  EXPECT_FALSE(is_letter_or_number(""));

  // The splitter yields no piece for the half sign: normalize would have unfolded it to "12",
  // which is not empty and would show up here.
  EXPECT_EQ(spoken_words("forty-two, \u00BD and 10:30"), (std::vector<std::string>{"forty", "two", "and", "10", "30"}));
}

}  // namespace
}  // namespace corvelin::voice
