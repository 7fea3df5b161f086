/*
 * Tests the aligner from both ends: whole transcripts go through align, and the separate steps are
 * called directly with keys written as plain strings. Scripts are built from chapter texts with
 * the real splitter, so expected word indices count through all chapters from zero. Transcripts
 * get regular made-up times, which lets a reading's start and end be checked against the words it
 * spans. In the expected results, -1 stands for no script word.
 */
#include "core/script/script_aligner.h"

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/script/script_text.h"

namespace corvelin {
namespace {

using Words = std::vector<ScriptAlignerWord>;
using Indices = std::vector<std::int64_t>;
using Strings = std::vector<std::string>;

// Each string becomes one chapter. The text version keeps its default, which is_current accepts.
ProductionScript script_of(const Strings& chapters) {
  auto s = script_text::split(chapters);
  ProductionScript p;
  p.chapters = std::move(s.chapters);
  p.lines = std::move(s.lines);
  p.cues = std::move(s.cues);
  return p;
}

// Space-separated transcript words, one every half second, each lasting 0.4 s.
Words heard(const std::string& text) {
  Words out;
  std::istringstream in(text);
  std::string w;
  for (std::int64_t i = 0; in >> w; ++i)
    out.push_back({w, Time{i * Time::per_second / 2}, Time{i * Time::per_second / 2 + 4 * Time::per_second / 10}});
  return out;
}

std::string repeated(const std::string& word, int n) {
  std::string out;
  // The trailing space lets callers join the result directly to the next word.
  for (int i = 0; i < n; ++i) out += word + " ";
  return out;
}

TEST(ScriptAlignerFingerprint, KnownValues) {
  // With no words nothing is hashed, so the result is the FNV-1a 64-bit offset basis.
  EXPECT_EQ(script_aligner::fingerprint({}), "cbf29ce484222325");
  EXPECT_EQ(script_aligner::fingerprint({{"abc", Time{0}, Time{705600000}}}), "cc1b04fa18567895");
}

TEST(ScriptAlignerAlign, EmptyAndTooShortTranscriptsAlignNothing) {
  const auto script = script_of({"Hello there, this is the demo."});
  const auto empty = script_aligner::align({}, script, std::nullopt, "engine");
  EXPECT_EQ(empty.alignment, (ScriptAlignment{1, "engine", "cbf29ce484222325", 0, {}, {}}));
  EXPECT_TRUE(empty.readings.empty());

  // The last text has three transcript words but only two tokens, because the hyphen gives none.
  // All three texts therefore stay below the aligner's minimum of three tokens, yet the word list
  // still gets one entry per transcript word.
  for (const char* text : {"hello", "hello there", "hello - there"}) {
    const auto words = heard(text);
    const auto r = script_aligner::align(words, script, std::nullopt, "e");
    EXPECT_EQ(r.alignment.words, Indices(words.size(), -1)) << text;
    EXPECT_TRUE(r.alignment.substitutions.empty()) << text;
    EXPECT_TRUE(r.readings.empty()) << text;
    EXPECT_EQ(r.alignment.transcriptWords, static_cast<std::int64_t>(words.size()));
  }
}

TEST(ScriptAlignerAlign, NearMatchesNumbersAndSubstitutions) {
  const auto script = script_of({"Today we talk about color and the cut of ten things."});
  // today we talk about colour and the cat of 10 things
  const auto words = heard("Today we talk about colour and the cat of 10 things.");
  const auto r = script_aligner::align(words, script, std::nullopt, "e");
  EXPECT_EQ(r.alignment.words, (Indices{0, 1, 2, 3, 4, 5, 6, -1, 8, 9, 10}));
  // Transcript word 7, "cat", stands where script word 7, "cut", was expected.
  EXPECT_EQ(r.alignment.substitutions, (std::vector<Indices>{{7, 7}}));
  ASSERT_EQ(r.readings.size(), 1u);
  // The single slip shows up in three counts: "cut" is dropped (11 words less 10 matched), "cat"
  // is added, and the pair is one substitution.
  EXPECT_EQ(r.readings[0], (ProductionTakeReading{"ch1.l1", words[0].start, words[10].end, 0, 10, 10, 1, 1, 1}));
}

TEST(ScriptAlignerAlign, OneTranscriptWordOfTwoTokensReportsTheFirstMatch) {
  const auto script = script_of({"Please don't stop now my friend."});
  const auto r = script_aligner::align(heard("please don't-stop now my friend"), script, std::nullopt, "e");
  // The second transcript word gives the tokens "don't" and "stop", script words 1 and 2, and
  // reports the first. The reading still counts all six matched script words, although only five
  // appear here.
  EXPECT_EQ(r.alignment.words, (Indices{0, 1, 3, 4, 5}));
  ASSERT_EQ(r.readings.size(), 1u);
  EXPECT_EQ(r.readings[0].matched, 6);
  EXPECT_EQ(r.readings[0].firstTranscriptWord, 0);
  EXPECT_EQ(r.readings[0].lastTranscriptWord, 4);
}

TEST(ScriptAlignerAlign, AReReadGivesTwoReadings) {
  const auto script = script_of({"Today we talk about colour and light."});
  const auto words = heard("today we talk about color today we talk about colour and light");
  const auto r = script_aligner::align(words, script, std::nullopt, "e");
  // The script word falls from 4 back to 0 at the sixth transcript word, and that step back opens
  // a second reading. The first covers 5 of the line's 7 words, hence 2 dropped.
  EXPECT_EQ(r.alignment.words, (Indices{0, 1, 2, 3, 4, 0, 1, 2, 3, 4, 5, 6}));
  ASSERT_EQ(r.readings.size(), 2u);
  EXPECT_EQ(r.readings[0], (ProductionTakeReading{"ch1.l1", words[0].start, words[4].end, 0, 4, 5, 2, 0, 0}));
  EXPECT_EQ(r.readings[1], (ProductionTakeReading{"ch1.l1", words[5].start, words[11].end, 5, 11, 7, 0, 0, 0}));
}

TEST(ScriptAlignerAlign, ElevenUnusableTokensSplitAReadingTenDoNot) {
  const auto script = script_of({"alpha bravo charlie delta echo foxtrot golf hotel india"});
  const auto readings = [&](const std::string& filler) {
    return script_aligner::align(heard("alpha bravo charlie delta " + filler + "echo foxtrot golf hotel india"), script,
                                 std::nullopt, "e")
        .readings;
  };
  const auto ten = readings(repeated("zz", 10));
  ASSERT_EQ(ten.size(), 1u);
  EXPECT_EQ(ten[0].matched, 9);
  EXPECT_EQ(ten[0].added, 10);
  // Words that give no token are not counted.
  EXPECT_EQ(readings(repeated("zz", 5) + "- - - " + repeated("zz", 5)).size(), 1u);

  const auto eleven = readings(repeated("zz", 11));
  ASSERT_EQ(eleven.size(), 2u);
  EXPECT_EQ(eleven[0].matched, 4);
  EXPECT_EQ(eleven[0].dropped, 5);
  EXPECT_EQ(eleven[1].matched, 5);
  // Four read words and eleven fillers come before "echo", so it is transcript word 15.
  EXPECT_EQ(eleven[1].firstTranscriptWord, 15);
}

TEST(ScriptAlignerAlign, OneWordLinesAndChaptersAsWindow) {
  const auto script = script_of({"Welcome. This is the first chapter of it.", "This is the second chapter of it.",
                                 "This is the third chapter of it.", "This is the fourth chapter of it."});
  const auto r = script_aligner::align(heard("welcome this is the first chapter of it"), script, 0, "e");
  // "Welcome." is a line of one word, and its single match is enough for a reading of its own.
  ASSERT_EQ(r.readings.size(), 2u);
  EXPECT_EQ(r.readings[0].line, "ch1.l1");
  EXPECT_EQ(r.readings[0].matched, 1);
  EXPECT_EQ(r.readings[0].dropped, 0);

  // The fourth chapter's words are out of reach from the first chapter; an unknown chapter reaches all.
  const auto fourth = heard("this is the fourth chapter of it");
  // Chapter 0 searches only itself and chapter 1. The first three chapters hold 8, 7 and 7 words,
  // so "fourth", the fourth word of its chapter, is script word 22 + 3 = 25.
  EXPECT_EQ(script_aligner::align(fourth, script, 0, "e").alignment.words[3], -1);
  EXPECT_EQ(script_aligner::align(fourth, script, 7, "e").alignment.words[3], 25);
  EXPECT_EQ(script_aligner::align(fourth, script, std::nullopt, "e").alignment.words[3], 25);
}

TEST(ScriptAlignerAlign, InconsistentStoredScriptStaysInsideItsWords) {
  // The stored positions claim far more words than the texts hold.
  ProductionScript script;
  // The last two fields claim a first word and a word count that the seven words in the texts do
  // not bear out.
  script.lines = {{"ch1.l1", 0, 0, "one two three", 0, 50},
                  {"ch1.l2", 0, 1, "four five six", 50, 50},
                  {"ch1.l3", 0, 2, "seven", -3, 1000}};
  script.chapters = {{0, "ch1", "x", 0, 3, 200, 400}, {1, "ch2", "y", 3, 0, -10, 5}};
  const auto words = heard("zz one two three four five six seven zz");
  for (const std::optional<std::int64_t> chapter :
       {std::optional<std::int64_t>{}, std::optional<std::int64_t>{0}, std::optional<std::int64_t>{1}}) {
    const auto r = script_aligner::align(words, script, chapter, "e");
    // The same seven matches are expected for each chapter choice, despite chapter positions such
    // as 200 and -10.
    EXPECT_EQ(r.alignment.words, (Indices{-1, 0, 1, 2, 3, 4, 5, 6, -1}));
    ASSERT_FALSE(r.readings.empty());
    EXPECT_EQ(r.readings[0].line, "ch1.l1");
  }
  // Keys and arrays that disagree with the script are clamped too.
  Indices matched{0, 1, 2, 40, 99}, substituted{-1, -1, -1, -1, -1};
  // Five entries stand against two tokens, and 40 and 99 point past the three keys; the call must
  // return and leave the array's length alone.
  script_aligner::repair_edges({"one", "two"}, matched, substituted, script, {"one", "two", "three"});
  EXPECT_EQ(matched.size(), 5u);
}

TEST(ScriptAlignerIsCurrent, StaleOnAnyChange) {
  const auto script = script_of({"Today we talk about colour and light."});
  const auto words = heard("today we talk about colour");
  const auto stored = script_aligner::align(words, script, std::nullopt, "e").alignment;
  EXPECT_TRUE(script_aligner::is_current(stored, words, script));
  EXPECT_FALSE(script_aligner::is_current(std::nullopt, words, script));

  auto moved = words;
  // A single flick is enough, because times are hashed exactly.
  moved[2].end.flicks += 1;
  EXPECT_FALSE(script_aligner::is_current(stored, moved, script));
  auto retyped = words;
  // The fingerprint covers the raw text, so a change of case alone makes the alignment stale.
  retyped[0].text = "Today";
  EXPECT_FALSE(script_aligner::is_current(stored, retyped, script));
  auto fewer = words;
  fewer.pop_back();
  EXPECT_FALSE(script_aligner::is_current(stored, fewer, script));
  auto more = words;
  more.push_back({"and", Time{}, Time{}});
  EXPECT_FALSE(script_aligner::is_current(stored, more, script));

  auto old_text = script;
  // The check is for equality with the one supported text version, so a newer number is refused as
  // well.
  old_text.textVersion = 2;
  EXPECT_FALSE(script_aligner::is_current(stored, words, old_text));
  auto old_version = stored;
  old_version.version = 0;
  EXPECT_FALSE(script_aligner::is_current(old_version, words, script));
  // The script's words themselves are not checked.
  EXPECT_TRUE(script_aligner::is_current(stored, words, script_of({"Something else entirely."})));
}

TEST(ScriptAlignerSteps, SearchWindow) {
  // The chapters hold 2, 3, 1 and 2 words and so start at 0, 2, 5 and 6. Chapter 1 with both
  // neighbours spans 0-6, chapter 3 has only an earlier neighbour and spans 5-8, and the missing
  // chapter 9 gets everything.
  const auto script = script_of({"One two.", "Three four five.", "Six.", "Seven eight."});
  const std::pair<std::optional<std::int64_t>, ScriptAlignerWindow> cases[] = {
      {std::nullopt, {0, 8}}, {0, {0, 5}}, {1, {0, 6}}, {2, {2, 8}}, {3, {5, 8}}, {9, {0, 8}},
  };
  for (const auto& [chapter, window] : cases) EXPECT_EQ(script_aligner::search_window(script, chapter), window);
  EXPECT_EQ(script_aligner::search_window(script_of({"", ""}), 0), (ScriptAlignerWindow{0, 0}));
}

TEST(ScriptAlignerSteps, LocalAlignment) {
  const Strings script{"the", "cat", "sat", "the", "cat", "sat"};
  const Strings tokens{"zz", "the", "cat", "sat"};
  using P = ScriptAlignerPair;
  // Of equal best cells the first in row-major order wins.
  EXPECT_EQ(script_aligner::local_alignment(tokens, script, {0, 6}, 9),
            (std::vector<P>{{1, 0, true}, {2, 1, true}, {3, 2, true}}));
  // Starting the window at 3 moves the result to the second copy, and the word indices still count
  // from the start of the script.
  EXPECT_EQ(script_aligner::local_alignment(tokens, script, {3, 6}, 9),
            (std::vector<P>{{1, 3, true}, {2, 4, true}, {3, 5, true}}));
  // The same three matches passed at 9 above, so the limit is inclusive and their score is exactly
  // 9.
  EXPECT_TRUE(script_aligner::local_alignment(tokens, script, {0, 6}, 10).empty());
  // A window past the keys is clamped to them.
  EXPECT_EQ(script_aligner::local_alignment(tokens, script, {4, 60}, 0), (std::vector<P>{{2, 4, true}, {3, 5, true}}));
  EXPECT_TRUE(script_aligner::local_alignment(tokens, script, {7, 9}, 0).empty());
  // A mismatch inside the path is a substitution.
  EXPECT_EQ(script_aligner::local_alignment({"the", "cut", "sat", "on"}, {"the", "cat", "sat", "on"}, {0, 4}, 8),
            (std::vector<P>{{0, 0, true}, {1, 1, false}, {2, 2, true}, {3, 3, true}}));
}

TEST(ScriptAlignerSteps, AnchoredAlignment) {
  using P = ScriptAlignerPair;
  EXPECT_EQ(script_aligner::anchored_alignment({"one", "two", "zz"}, {"one", "two"}),
            (std::vector<P>{{0, 0, true}, {1, 1, true}}));
  // A leading token that matches nothing is skipped, and two matches of three script words are
  // accepted.
  EXPECT_EQ(script_aligner::anchored_alignment({"uh", "one", "two"}, {"one", "two", "three"}),
            (std::vector<P>{{1, 0, true}, {2, 1, true}}));
  // Refusal is nullopt, unlike local_alignment, which returns an empty list.
  EXPECT_EQ(script_aligner::anchored_alignment({"one", "zz"}, {"one", "two"}), std::nullopt);  // one match of two
  EXPECT_EQ(script_aligner::anchored_alignment({"zz"}, {"one"}), std::nullopt);
  EXPECT_EQ(script_aligner::anchored_alignment({}, {"one"}), std::nullopt);
}

TEST(ScriptAlignerSteps, RunsAndReadings) {
  const auto script = script_of({"Welcome. This is a longer line here."});
  // Word 0 is the whole first line. Words 1 and 4 form one run on the second line, since one
  // unassigned token between them does not break it, and the drop from 4 to 2 starts the third
  // run.
  const auto runs = script_aligner::runs({0, 1, -1, 4, 2}, {-1, -1, -1, -1, -1}, script);
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_TRUE(runs[0].is_reading());  // one word of a one-word line
  EXPECT_EQ(runs[1].matched, (Indices{1, 4}));
  EXPECT_TRUE(runs[1].is_reading());
  EXPECT_FALSE(runs[2].is_reading());  // a step back opens a new run; one word of six is no reading
  EXPECT_EQ(runs[2].first_script_word, 2);

  // A substituted token continues the run between its matched neighbours but is listed apart from
  // them.
  const auto mixed = script_aligner::runs({1, -1, 3}, {-1, 2, -1}, script);
  ASSERT_EQ(mixed.size(), 1u);
  EXPECT_EQ(mixed[0].substituted, (Indices{2}));
  EXPECT_EQ(mixed[0].last_token, 2);
}

TEST(ScriptAlignerSteps, RepairEdgesAndAssign) {
  const auto script = script_of({"one two three four five six."});
  const Strings keys{"one", "two", "three", "four", "five", "six"};
  // Only the middle tokens start out matched; the repair has to extend the line in both
  // directions, and it accepts "fife" as a near match for "five".
  Indices matched{-1, -1, 2, 3, -1, -1}, substituted{-1, -1, -1, -1, -1, -1};
  script_aligner::repair_edges({"one", "two", "three", "four", "fife", "six"}, matched, substituted, script, keys);
  EXPECT_EQ(matched, (Indices{0, 1, 2, 3, 4, 5}));

  Indices m{3, -1, 9}, s{-1, 4, -1};
  // The pair's positions are looked up in the two lists: row 1 is token 1 and column 0 is script
  // word 10. Being no match, it goes into the substitutions, replacing the 4. Token 0 loses its 3,
  // while token 2 lies after the last pair and keeps its 9.
  script_aligner::assign({{1, 0, false}}, {0, 1, 2}, {10}, m, s);
  EXPECT_EQ(m, (Indices{-1, -1, 9}));  // rows up to the last pair lose what they held
  EXPECT_EQ(s, (Indices{-1, 10, -1}));
}

}  // namespace
}  // namespace corvelin
