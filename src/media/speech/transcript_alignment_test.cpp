#include "media/speech/transcript_alignment.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace corvelin {
namespace {

TranscriptWord word(std::string text, double start, double end) {
  return TranscriptWord{std::move(text), Time::from_seconds(start), Time::from_seconds(end), 0.9, std::nullopt};
}

// Bins of a level pattern: '#' loud (0 dB), '.' quiet (-60 dB).
std::vector<double> levels(const std::string& pattern) {
  std::vector<double> db;
  for (const char c : pattern) db.push_back(c == '#' ? 0.0 : -60.0);
  return db;
}

std::string repeat(char c, std::size_t n) { return std::string(n, c); }

std::vector<std::pair<double, double>> seconds_of(const std::vector<TranscriptWord>& words) {
  std::vector<std::pair<double, double>> times;
  for (const TranscriptWord& w : words) times.emplace_back(w.start.seconds(), w.end.seconds());
  return times;
}

TEST(TranscriptAlignment, ThresholdSitsBelowTheLoudEndButAboveTheQuietEnd) {
  struct Case {
    std::vector<double> db;
    double expected;
  };
  std::vector<double> mostly_quiet(9, -80.0);
  mostly_quiet.push_back(-20);
  const std::vector<Case> cases = {
      {{}, -120},
      {mostly_quiet, -50},                  // the loud end less 30
      {std::vector<double>(10, -40), -30},  // all alike: the quiet end plus 10
      {{-5, -90, -60, -70}, -35},           // sorted copy: -90, -70, -60, -5; hi is index 3, lo index 0
      {{7}, 17},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(TranscriptAlignment::threshold(c.db), c.expected) << c.db.size();
}

TEST(TranscriptAlignment, VoicedRunsBridgeGapsDropShortRunsAndMergeCloseOnes) {
  // At 100 bins a second: gaps of up to 2 bins are bridged, runs under 4 bins dropped, kept runs under 10 bins
  // apart merged.
  struct Case {
    std::string pattern;
    std::vector<VoicedRun> expected;
  };
  const std::vector<Case> cases = {
      {"..###..###..", {{0.02, 0.10}}},                     // two 30 ms stretches 20 ms apart make one long enough run
      {"..###...###..", {}},                                // 30 ms apart they stay apart, and each is too short
      {"..####..", {{0.02, 0.06}}},                         // 40 ms is long enough
      {"#####" + repeat('.', 9) + "#####", {{0.0, 0.19}}},  // 90 ms apart: merged
      {"#####" + repeat('.', 10) + "#####", {{0.0, 0.05}, {0.15, 0.20}}},  // 100 ms apart: separate
      {"#####" + repeat('.', 9) + "###", {{0.0, 0.05}}},  // a dropped run does not take part in merging
      {repeat('.', 20), {}},
      {"", {}},
  };
  for (const Case& c : cases) {
    const std::vector<VoicedRun> runs = TranscriptAlignment::voiced_runs(levels(c.pattern), 100, -30, 0);
    ASSERT_EQ(runs.size(), c.expected.size()) << c.pattern;
    for (std::size_t i = 0; i < runs.size(); ++i) {
      EXPECT_NEAR(runs[i].start, c.expected[i].start, 1e-12) << c.pattern;
      EXPECT_NEAR(runs[i].end, c.expected[i].end, 1e-12) << c.pattern;
    }
  }
}

TEST(TranscriptAlignment, VoicedRunsScaleWithTheRateAndOffsetAndSkipLevelsThatAreNotNumbers) {
  // At 50 bins a second the gap is 1 bin, the minimum 2 and the join 5.
  const std::vector<VoicedRun> runs =
      TranscriptAlignment::voiced_runs(levels("##.##" + repeat('.', 5) + "##"), 50, -30, 3);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_DOUBLE_EQ(runs[0].start, 3.0);
  EXPECT_DOUBLE_EQ(runs[0].end, 3.1);
  EXPECT_DOUBLE_EQ(runs[1].start, 3.2);

  // A level that is not a number is not voiced, a level of infinity is.
  std::vector<double> db = levels(repeat('.', 20));
  for (std::size_t i = 4; i < 8; ++i) db[i] = std::numeric_limits<double>::infinity();
  for (std::size_t i = 12; i < 18; ++i) db[i] = std::numeric_limits<double>::quiet_NaN();
  const std::vector<VoicedRun> odd = TranscriptAlignment::voiced_runs(db, 100, -30, 0);
  ASSERT_EQ(odd.size(), 1u);
  EXPECT_NEAR(odd[0].start, 0.04, 1e-12);
  EXPECT_NEAR(odd[0].end, 0.08, 1e-12);

  EXPECT_TRUE(TranscriptAlignment::voiced_runs(levels("######"), 0, -30, 0).empty());
  EXPECT_TRUE(TranscriptAlignment::voiced_runs(levels("######"), -5, -30, 0).empty());
}

TEST(TranscriptAlignment, CandidatesAreLongOverlapsElseTheLargestElseRunsWithinASecond) {
  const std::vector<VoicedRun> runs = {{1.0, 2.0}, {2.125, 3.0}, {5.0, 6.0}};
  struct Case {
    const char* what;
    double start, end;
    std::vector<RunCandidate> expected;
  };
  const std::vector<Case> cases = {
      {"two long overlaps", 1.85, 2.3, {{0, -0.15}, {1, -0.175}}},
      {"0.05 s and 0.2 s: only the long one", 1.95, 2.325, {{1, -0.2}}},
      {"0.03 s and 0.04 s: only the larger", 1.97, 2.165, {{1, -0.04}}},
      {"equal small overlaps: the first", 1.96875, 2.15625, {{0, -0.03125}}},
      {"a word of no length still overlaps by 10 ms", 1.5, 1.5, {{0, -0.01}}},
      {"between runs: the next, then the previous", 3.5, 4.2, {{2, 0.8}, {1, 0.5}}},
      {"before the first run", 0.2, 0.5, {{0, 0.5}}},
      {"exactly a second after the last run", 7.0, 7.1, {{2, 1.0}}},
      {"1.2 s from every run", 7.2, 7.5, {}},
  };
  for (const Case& c : cases) {
    const std::vector<RunCandidate> got = TranscriptAlignment::candidates(c.start, c.end, runs);
    ASSERT_EQ(got.size(), c.expected.size()) << c.what;
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].run, c.expected[i].run) << c.what;
      EXPECT_NEAR(got[i].cost, c.expected[i].cost, 1e-9) << c.what;
    }
  }
  EXPECT_TRUE(TranscriptAlignment::candidates(1, 2, {}).empty());
}

TEST(TranscriptAlignment, AClauseEndMakesStayingInTheSameRunCostMore) {
  // Binary fractions, so that equal overlaps are equal.
  const std::vector<VoicedRun> runs = {{0.0, 1.0}, {1.25, 2.25}};
  // With the second word ending at 1.375 s it overlaps both runs by 0.125 s: without a clause end it stays with
  // the first word (ties go to the smaller run); after one it moves on.
  struct Case {
    const char* first;
    double second_end;
    std::size_t expected;
  };
  const std::vector<Case> cases = {
      {"Hello", 1.375, 0},        {"Hello.", 1.375, 1},
      {"Hello\u2026 ", 1.375, 1}, {"Hello", 1.5, 1},  // 0.25 s in the next run beats 0.125 s in this one
      {"Hello.", 1.28125, 0},  // 31 ms in the next run is no candidate beside 125 ms here: no clause rule
  };
  for (const Case& c : cases) {
    const std::vector<TranscriptWord> words = {word(c.first, 0.25, 0.5), word("there", 0.875, c.second_end)};
    const RunAssignment got = TranscriptAlignment::assign(words, runs);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], std::optional<std::size_t>(0)) << c.first << " " << c.second_end;
    EXPECT_EQ(got[1], std::optional<std::size_t>(c.expected)) << c.first << " " << c.second_end;
  }
}

TEST(TranscriptAlignment, AssignmentFindsTheBestPathWithoutGoingBack) {
  const std::vector<VoicedRun> runs = {{0.0, 1.0}, {1.25, 2.25}};
  // The first word lies mostly in the second run, but the second word can only be in the first: the path that
  // keeps both in the first run is cheaper than the greedy one.
  {
    const std::vector<TranscriptWord> words = {word("a", 0.9, 1.7), word("b", 0.3, 0.9)};
    EXPECT_EQ(TranscriptAlignment::assign(words, runs), (RunAssignment{0, 0}));
  }
  // Every candidate before every run of the previous word: it stays in the previous word's run.
  {
    const std::vector<TranscriptWord> words = {word("a", 1.3, 2.0), word("b", 0.2, 0.5)};
    EXPECT_EQ(TranscriptAlignment::assign(words, runs), (RunAssignment{1, 1}));
  }
  // A word far from every run takes no part, and a clause end before it does not count for the next word.
  {
    const std::vector<TranscriptWord> words = {word("a.", 0.2, 0.6), word("far", 9, 9.5), word("c", 0.875, 1.375)};
    EXPECT_EQ(TranscriptAlignment::assign(words, runs), (RunAssignment{0, std::nullopt, 0}));
  }
  EXPECT_EQ(TranscriptAlignment::assign({}, runs), RunAssignment{});
  const std::vector<TranscriptWord> lone = {word("a", 0.2, 0.6)};
  EXPECT_EQ(TranscriptAlignment::assign(lone, {}), (RunAssignment{std::nullopt}));
}

TEST(TranscriptAlignment, PlacementSpreadsAGroupOverItsRun) {
  struct Case {
    const char* what;
    VoicedRun run;
    std::vector<TranscriptWord> words;
    std::vector<double> boundaries;
  };
  const std::vector<Case> cases = {
      {"midpoints", {1.0, 3.0}, {word("a", 1.1, 1.5), word("b", 1.6, 2.0), word("c", 2.2, 2.8)}, {1.0, 1.55, 2.1, 3.0}},
      {"at least 50 ms, forwards",
       {1.0, 2.0},
       {word("a", 1.0, 1.01), word("b", 1.02, 1.03), word("c", 1.04, 1.9)},
       {1.0, 1.05, 1.10, 2.0}},
      {"at least 50 ms, backwards",
       {1.0, 2.0},
       {word("a", 1.0, 1.9), word("b", 1.95, 1.96), word("c", 1.97, 1.98)},
       {1.0, 1.9, 1.95, 2.0}},
      {"midpoints outside the run are held to it",
       {1.0, 2.0},
       {word("a", 2.5, 2.6), word("b", 2.7, 2.8)},
       {1.0, 1.95, 2.0}},
      {"letter weights in a short run",
       {1.0, 1.1},
       {word("a", 0.5, 0.6), word("b2c", 0.7, 0.8), word("it's", 0.9, 1.0)},
       {1.0, 1.0 + 0.1 * 1 / 7, 1.0 + 0.1 * 4 / 7, 1.1}},
      {"an empty text weighs one letter", {2.0, 2.06}, {word("", 0, 0), word("ab", 0, 0)}, {2.0, 2.02, 2.06}},
      {"one word takes the whole run", {1.0, 1.02}, {word("a", 3, 4)}, {1.0, 1.02}},
  };
  for (const Case& c : cases) {
    const std::vector<VoicedRun> runs = {c.run};
    const RunAssignment assignment(c.words.size(), std::size_t{0});
    const std::vector<TranscriptWord> placed = TranscriptAlignment::place(c.words, runs, assignment);
    ASSERT_EQ(placed.size(), c.words.size()) << c.what;
    for (std::size_t i = 0; i < placed.size(); ++i) {
      EXPECT_EQ(placed[i].start, Time::from_seconds(c.boundaries[i])) << c.what << " word " << i;
      EXPECT_EQ(placed[i].end, Time::from_seconds(c.boundaries[i + 1])) << c.what << " word " << i;
      EXPECT_EQ(placed[i].text, c.words[i].text);
      EXPECT_EQ(placed[i].confidence, c.words[i].confidence);
    }
  }
}

TEST(TranscriptAlignment, PlacementLeavesWordsWithoutARunAndThenPutsEveryWordInOrder) {
  const std::vector<VoicedRun> runs = {{1.0, 2.0}, {3.0, 4.0}};
  // Word 1 has no run and sits inside the first group's span: it keeps its times, and the last pass raises its
  // start to the end of word 0 and its end to that start. Word 2 is still in word 0's group.
  const std::vector<TranscriptWord> words = {word("a", 1.1, 1.2), word("lost", 1.3, 1.4), word("b", 1.6, 1.8),
                                             word("c", 3.2, 3.5), word("d", 3.4, 3.45)};
  const RunAssignment assignment = {0, std::nullopt, 0, 1, std::nullopt};
  const std::vector<TranscriptWord> placed = TranscriptAlignment::place(words, runs, assignment);
  const std::vector<std::pair<double, double>> expected = {{1.0, 1.4}, {1.4, 1.4}, {1.4, 2.0}, {3.0, 4.0}, {4.0, 4.0}};
  ASSERT_EQ(placed.size(), expected.size());
  for (std::size_t i = 0; i < placed.size(); ++i) {
    EXPECT_EQ(placed[i].start, Time::from_seconds(expected[i].first)) << i;
    EXPECT_EQ(placed[i].end, Time::from_seconds(expected[i].second)) << i;
  }
  // An assignment shorter than the words, or naming a run that does not exist, leaves those words alone.
  const std::vector<TranscriptWord> alone = TranscriptAlignment::place(words, runs, RunAssignment{std::size_t{7}});
  EXPECT_EQ(seconds_of(alone), seconds_of(TranscriptAlignment::place(words, runs, {})));
}

TEST(TranscriptAlignment, EndsClause) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"end.", true},  {"why?", true}, {"so,", true},       {"list;", true},
      {"note:", true}, {"wow!", true}, {"and\u2026", true}, {"end.  \n", true},
      {"end", false},  {"", false},    {"   ", false},      {"\u201cquoted.\u201d", false},
      {"a-", false},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(TranscriptAlignment::ends_clause(text), expected) << text;
}

// 3 s at 100 bins a second: quiet at -60 dB, loud in 0.5-1.0 s and 1.5-2.5 s.
std::vector<float> two_stretches() {
  std::vector<float> peaks(300, 0.001f);
  for (std::size_t i = 50; i < 100; ++i) peaks[i] = 0.5f;
  for (std::size_t i = 150; i < 250; ++i) peaks[i] = 0.5f;
  return peaks;
}

TEST(TranscriptAlignment, AlignMovesWordsOntoTheVoiceOfTheWaveform) {
  const Transcript transcript{"en-US", "parakeet", {word("Hello", 0.45, 0.9), word("world.", 1.1, 1.6)}};
  std::vector<float> peaks = two_stretches();
  // Peaks that are not numbers or negative count as silence; an infinite one as loud.
  peaks[10] = std::numeric_limits<float>::quiet_NaN();
  peaks[20] = -1;
  peaks[60] = std::numeric_limits<float>::infinity();
  const Transcript got = aligned(transcript, peaks, 100, 0);
  EXPECT_EQ(got.language, "en-US");
  EXPECT_EQ(got.engine, "parakeet");
  EXPECT_EQ(seconds_of(got.words), (std::vector<std::pair<double, double>>{{0.5, 1.0}, {1.5, 2.5}}));

  // The waveform's first bin at 10 s.
  std::vector<TranscriptWord> later = transcript.words;
  for (TranscriptWord& w : later) {
    w.start += Time::from_seconds(10);
    w.end += Time::from_seconds(10);
  }
  EXPECT_EQ(seconds_of(TranscriptAlignment::align(later, peaks, 100, 10)),
            (std::vector<std::pair<double, double>>{{10.5, 11.0}, {11.5, 12.5}}));
}

TEST(TranscriptAlignment, AlignLeavesWordsAloneOnThinInputs) {
  const std::vector<TranscriptWord> words = {word("Hello", 0.45, 0.9), word("world", 1.1, 1.6)};
  struct Case {
    const char* what;
    std::vector<float> peaks;
    std::int64_t rate;
  };
  const std::vector<Case> cases = {
      {"40 bins a second", two_stretches(), 40},
      {"no bins a second", two_stretches(), 0},
      {"19 peaks", std::vector<float>(19, 0.5f), 100},
      {"no voice", std::vector<float>(300, 0.0f), 100},
      {"all not numbers", std::vector<float>(300, std::numeric_limits<float>::quiet_NaN()), 100},
  };
  for (const Case& c : cases) EXPECT_EQ(TranscriptAlignment::align(words, c.peaks, c.rate, 0), words) << c.what;
  EXPECT_TRUE(TranscriptAlignment::align({}, two_stretches(), 100, 0).empty());
  // 20 peaks are enough.
  std::vector<float> twenty(20, 0.001f);
  for (std::size_t i = 5; i < 15; ++i) twenty[i] = 0.5f;
  EXPECT_NE(TranscriptAlignment::align(words, twenty, 100, 0), words);
}

}  // namespace
}  // namespace corvelin
