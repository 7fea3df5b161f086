/*
 * Builds indexes from tiny scripts and compares the stored fields with values worked out by hand.
 * The cases cover cue words, spoken readings and joiners, byte and UTF-16 ranges, weights with the
 * variant map, and scripts that yield no words. Each test makes its own index, so they share no
 * state and can run in any order.
 */
#include "record/voice/script_word_index.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace corvelin::voice {
namespace {

using Readings = std::vector<WordSequence>;

std::vector<std::string> texts(const ScriptWordIndex& index) {
  std::vector<std::string> out;
  for (const ScriptWord& word : index.words) out.push_back(word.text);
  return out;
}

TEST(ScriptWordIndex, CuesAreCountedButNotSpokenAndWeighNothing) {
  const ScriptWordIndex index = ScriptWordIndex::with_idf_floor({"Turn left [cue: pause] now"}, 0.2);
  ASSERT_EQ(texts(index), (std::vector<std::string>{"Turn", "left", "cue", "pause", "now"}));
  // The two cue words are left out of the word count too: three spoken words, each occurring once,
  // weigh ln(3/1).
  const bool spoken[] = {true, true, false, false, true};
  for (std::size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(index.words[i].spoken, spoken[i]);
    EXPECT_DOUBLE_EQ(index.words[i].weight, spoken[i] ? std::log(3.0) : 0.0);
  }
  // Word numbers count the cue words; the variant map lists only what is read aloud.
  EXPECT_EQ(index.by_variant.at("now"), (std::vector<std::size_t>{4}));
  EXPECT_FALSE(index.by_variant.contains("cue"));
  EXPECT_FALSE(index.by_variant.contains("pause"));
}

TEST(ScriptWordIndex, ReadingsJoinersAndNeighbours) {
  struct Case {
    std::vector<std::string> lines;
    std::size_t word;
    std::string text;
    Readings sequences;
    std::optional<std::string> joiner;
  };
  const Case cases[] = {
      // The "$" lies outside the word, as the character before it, even at the very start of the text.
      {{"$5 now"}, 0, "5", {{"5"}, {"five", "dollars"}, {"five", "bucks"}}, std::nullopt},
      {{"costs $5 today"}, 1, "5", {{"5"}, {"five", "dollars"}, {"five", "bucks"}}, std::nullopt},
      {{"5%"}, 0, "5", {{"5"}, {"five", "percent"}}, std::nullopt},
      {{"well-known"}, 0, "well", {{"well"}}, "-"},
      {{"well-known"}, 1, "known", {{"known"}}, std::nullopt},
      {{"well - known"}, 0, "well", {{"well"}}, std::nullopt},
      {{"and/or"}, 0, "and", {{"and"}}, "/"},
      {{"10:30"}, 0, "10", {{"10"}, {"ten"}, {"one", "zero"}}, ":"},
      {{"Don\u2019t"}, 0, "Don\u2019t", {{"don't"}, {"dont"}, {"do", "not"}}, std::nullopt},
      // A line break is whitespace, so words on two lines are never joined.
      {{"well-", "known"}, 0, "well", {{"well"}}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines.front());
    const ScriptWordIndex index = ScriptWordIndex::with_idf_floor(c.lines, 0.2);
    // A failed ASSERT leaves the whole test, not just this case, so a missing word is reported
    // here instead of being read out of range below.
    ASSERT_LT(c.word, index.words.size());
    const ScriptWord& word = index.words[c.word];
    EXPECT_EQ(word.text, c.text);
    // Vector equality also checks order and count: a number reading merged in twice or placed
    // before the plain form would fail.
    EXPECT_EQ(word.sequences, c.sequences);
    EXPECT_EQ(word.joiner, c.joiner);
  }
}

TEST(ScriptWordIndex, RangesLinesAndUtf16) {
  // The emoji is outside the Basic Multilingual Plane: 4 bytes, 2 UTF-16 units; "é" is 2 bytes, 1 unit.
  const ScriptWordIndex index =
      ScriptWordIndex::with_idf_floor({"", "\xF0\x9F\x98\x80 caf\xC3\xA9 ok", "", "end"}, 0.2);
  // The empty first line still adds its newline, and the empty third line gives two in a row, so
  // line numbers match positions in the input.
  EXPECT_EQ(index.text, "\n\xF0\x9F\x98\x80 caf\xC3\xA9 ok\n\nend");
  ASSERT_EQ(texts(index), (std::vector<std::string>{"caf\xC3\xA9", "ok", "end"}));
  struct Expect {
    std::size_t start, end, utf16_start, utf16_end, line;
  };
  const Expect expected[] = {{6, 11, 4, 8, 1}, {12, 14, 9, 11, 1}, {16, 19, 13, 16, 3}};
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const ScriptWord& w = index.words[i];
    EXPECT_EQ(w.start, expected[i].start);
    EXPECT_EQ(w.end, expected[i].end);
    EXPECT_EQ(w.utf16_start, expected[i].utf16_start);
    EXPECT_EQ(w.utf16_end, expected[i].utf16_end);
    EXPECT_EQ(w.line, expected[i].line);
  }
}

TEST(ScriptWordIndex, WeightsFormsAndVariantLists) {
  // "the" makes up half the script: ln 2 is above the floor; with a high floor the floor wins.
  const std::vector<std::string> lines = {"the cat the e-mail the", "Don't the"};
  const ScriptWordIndex index = ScriptWordIndex::with_idf_floor(lines, 0.2);
  // "e-mail" counts as two words, "e" and "mail", which puts "Don't" at index 6 and the last "the"
  // at 7.
  ASSERT_EQ(index.words.size(), 8u);
  EXPECT_DOUBLE_EQ(index.words[0].weight, std::log(8.0 / 4.0));
  EXPECT_DOUBLE_EQ(index.words[1].weight, std::log(8.0));
  // ln 2 is about 0.69, so a floor of 1.0 replaces it.
  EXPECT_DOUBLE_EQ(ScriptWordIndex::with_idf_floor(lines, 1.0).words[0].weight, 1.0);
  EXPECT_EQ(index.by_variant.at("the"), (std::vector<std::size_t>{0, 2, 5, 7}));
  // Both spellings lead to the same word, so a heard "dont" finds index 6 just as "don't" does.
  EXPECT_EQ(index.by_variant.at("don't"), (std::vector<std::size_t>{6}));
  EXPECT_EQ(index.by_variant.at("dont"), (std::vector<std::size_t>{6}));
  const ScriptWord& dont = index.words[6];
  EXPECT_EQ(dont.normalized, "don't");
  EXPECT_EQ(dont.variant_bytes, dont.variants);
  // Equal keys from different variants are both kept; unlike the spoken sequences, phonetic keys
  // are not merged.
  EXPECT_EQ(dont.phonetic, (std::vector<std::string>{"TNT", "TNT"}));
  EXPECT_EQ(dont.line, 1u);
  EXPECT_FALSE(dont.filler);
  EXPECT_TRUE(ScriptWordIndex::with_idf_floor({"um, well"}, 0.2).words[1].filler);
}

TEST(ScriptWordIndex, ScriptsWithoutWords) {
  // The inputs run from no lines at all, through blank lines and bare punctuation, to bytes that
  // are not valid UTF-8; indexing must finish and list nothing for each.
  for (const std::vector<std::string>& lines : {std::vector<std::string>{}, {""}, {"", "  ", "--- !"}, {"\xFF\xFE"}}) {
    const ScriptWordIndex index = ScriptWordIndex::with_idf_floor(lines, 0.2);
    EXPECT_TRUE(index.words.empty());
    EXPECT_TRUE(index.by_variant.empty());
  }
  // Only cue words: all counted, none spoken.
  const ScriptWordIndex cues = ScriptWordIndex::with_idf_floor({"[cue: wave] [CUE: smile]"}, 0.2);
  // The four are "cue", "wave", "CUE" and "smile". The empty variant map shows that the upper-case
  // marker is recognised as well, since otherwise its words would be listed as spoken.
  EXPECT_EQ(cues.words.size(), 4u);
  EXPECT_TRUE(cues.by_variant.empty());
}

}  // namespace
}  // namespace corvelin::voice
