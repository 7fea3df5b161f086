#include "record/voice/script_aligner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace corvelin::voice {
namespace {

// Distinct made-up words, far apart in spelling and sound, so only the words a test means can match.
std::vector<std::string> made_up_words(std::size_t count, unsigned seed = 7) {
  std::mt19937 random(seed);
  std::set<std::string> seen;
  std::vector<std::string> out;
  while (out.size() < count) {
    std::string word;
    for (int i = 0; i < 7; ++i) word += static_cast<char>('a' + random() % 26);
    if (seen.insert(word).second) out.push_back(word);
  }
  return out;
}

std::string joined(const std::vector<std::string>& words, std::size_t from = 0,
                   std::size_t to = std::numeric_limits<std::size_t>::max()) {
  std::string out;
  for (std::size_t i = from; i < std::min(to, words.size()); ++i) out += (out.empty() ? "" : " ") + words[i];
  return out;
}

// The words of the text heard one after another, `gap` seconds apart from `start`.
std::vector<HeardWord> heard(const std::string& text, double start = 0, double gap = 0.35) {
  std::vector<HeardWord> out;
  std::istringstream in(text);
  std::string word;
  for (double t = start; in >> word; t += gap) out.push_back(HeardWord{std::nullopt, word, t, t + gap * 0.8});
  return out;
}

AlignerConfig config(bool backtracking = false, bool reread = false) {
  return AlignerConfig::for_strictness(0.5, backtracking, false, reread);
}

ScriptAligner aligner_for(const std::vector<std::string>& lines, AlignerConfig c = config()) {
  return ScriptAligner(ScriptWordIndex::with_idf_floor(lines, 0.2), c);
}

TEST(ScriptAligner, ConfigFollowsStrictness) {
  const AlignerConfig loose = AlignerConfig::for_strictness(-3, true, false, true);
  const AlignerConfig strict = AlignerConfig::for_strictness(1, false, true, false);
  const AlignerConfig half = AlignerConfig::for_strictness(0.25, false, false, false);
  EXPECT_EQ(loose.lookbehind, 10u);
  EXPECT_EQ(loose.lookahead_words, 30u);
  EXPECT_DOUBLE_EQ(loose.min_score, 0.52);
  EXPECT_EQ(strict.lookbehind, 20u);
  EXPECT_EQ(strict.lookahead_words, 60u);
  EXPECT_DOUBLE_EQ(strict.min_margin, 0.08);
  EXPECT_EQ(half.lookbehind, 13u);       // 2.5 rounds away from zero
  EXPECT_EQ(half.lookahead_words, 38u);  // 7.5 likewise
  EXPECT_TRUE(loose.backtracking && loose.reread_search && !loose.strict_relock);
  EXPECT_TRUE(strict.strict_relock);
}

TEST(ScriptAligner, ReadingTheNextWordsExactly) {
  const std::vector<std::string> words = made_up_words(30);
  ScriptAligner aligner = aligner_for({joined(words)});
  const AlignReport report = aligner.ingest(heard(joined(words, 0, 10)));
  EXPECT_EQ(report.outcome, AlignOutcome::moved);
  EXPECT_EQ(report.position, 9u);
  EXPECT_DOUBLE_EQ(report.confidence, 1.0);  // score 1.3, clamped
  EXPECT_TRUE(report.rate_known);
  // Nine gaps of 0.35 s: each measures 1 / 0.35 words per second, smoothed from 2.7.
  double rate = 2.7;
  for (int i = 0; i < 9; ++i) rate = rate + 0.1 * (1 / 0.35 - rate);
  EXPECT_NEAR(report.rate, rate, 1e-12);
  EXPECT_EQ(aligner.ingest({}), report);
}

// A placement 20 words from the expected position has no proximity bonus, so its confidence is its score.
TEST(ScriptAligner, ScoresOfFarPlacements) {
  struct Case {
    std::string tail;  // script words from index 20 on
    std::string heard;
    std::size_t position;
    double confidence;
  };
  // Six equally weighted words from index 20: a matched word adds 1/6 of the weight sum's share.
  const Case cases[] = {
      {"send the letter right away now", "send the letter right away", 24, 1.0},
      {"send the letter right away now", "send the um letter right away", 24, 1.0},
      {"send the letter right away now", "send the you know letter right away", 24, 1.0},
      {"send the letter right away now", "send the 31337 letter right away", 24, 0.9},
      // One script word left out: (4 - 0.15) / 5.
      {"send the letter right away now", "send letter right away", 24, 3.85 / 5},
      {"send an e-mail today please", "send an email today", 24, 1.0},
      {"please don't stop now ok", "please do not stop now", 23, 1.0},
      {"it costs $25 today ok", "it costs twenty five dollars today", 23, 1.0},
      {"this is definitely the best", "this is definately the best", 24, 4.9 / 5},
      {"over there the red barn", "over their the red barn", 24, 4.85 / 5},
  };
  const std::vector<std::string> lead = made_up_words(20);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.heard);
    ScriptAligner aligner = aligner_for({joined(lead) + " " + c.tail});
    const AlignReport report = aligner.ingest(heard(c.heard));
    EXPECT_EQ(report.outcome, AlignOutcome::moved);
    EXPECT_EQ(report.position, c.position);
    EXPECT_NEAR(report.confidence, c.confidence, 1e-9);
  }
}

TEST(ScriptAligner, FuzzyMatchOnlyForWordsMissingFromTheWindow) {
  // With the misspelling itself written further on in the window, the heard word is no candidate for an
  // edit-distance match on "definitely" (0.9); only the phonetic keys still agree (0.85).
  const std::vector<std::string> lead = made_up_words(20);
  ScriptAligner aligner = aligner_for({joined(lead) + " this is definitely the best definately"});
  const AlignReport report = aligner.ingest(heard("this is definately the best"));
  EXPECT_EQ(report.position, 24u);
  EXPECT_NEAR(report.confidence, 4.85 / 5, 1e-9);
}

TEST(ScriptAligner, EqualRivalsThreeWordsApartHold) {
  // "x y z" twice, starting at 8 and 11; from position 10 both starts earn the full proximity bonus.
  std::vector<std::string> words = made_up_words(20);
  for (const std::size_t start : {8u, 11u}) {
    words[start] = "xenon";
    words[start + 1] = "yonder";
    words[start + 2] = "zither";
  }
  ScriptAligner aligner = aligner_for({joined(words)});
  aligner.relocate(10, AlignReport{});
  const AlignReport report = aligner.ingest(heard("xenon yonder zither"));
  EXPECT_EQ(report.outcome, AlignOutcome::holding);
  EXPECT_EQ(report.position, 10u);

  const std::vector<Candidate> ranked = sorted(
      {Candidate{11, 13, 1.3, 3, 3, 3, 1}, Candidate{8, 10, 1.3 + 1e-7, 3, 3, 3, 1}, Candidate{0, 2, 0.5, 3, 3, 3, 1}},
      10.0);
  ASSERT_EQ(ranked.size(), 3u);
  EXPECT_EQ(ranked[0].end, 10u);  // a tie within 1e-6 goes to the end nearer the expected position
  EXPECT_EQ(ranked[1].end, 13u);
  EXPECT_EQ(ranked[2].end, 2u);
}

TEST(ScriptAligner, BackwardJumps) {
  const std::vector<std::string> words = made_up_words(60);
  const std::string passage = joined(words, 16, 21);  // ends 10 words behind position 30
  struct Case {
    bool backtracking;
    double second_try;  // seconds after the first jump
    AlignOutcome first, second;
  };
  const Case cases[] = {
      {false, 5.0, AlignOutcome::holding, AlignOutcome::holding},
      {true, 0.5, AlignOutcome::jumped_back, AlignOutcome::holding},
      {true, 1.3, AlignOutcome::jumped_back, AlignOutcome::jumped_back},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.second_try);
    ScriptAligner aligner = aligner_for({joined(words)}, config(c.backtracking));
    aligner.relocate(30, AlignReport{});
    AlignReport report = aligner.ingest(heard(passage, 100));
    EXPECT_EQ(report.outcome, c.first);
    EXPECT_EQ(report.position, c.first == AlignOutcome::jumped_back ? 20u : 30u);
    aligner.relocate(30, AlignReport{});
    report = aligner.ingest(heard(passage, 100 + c.second_try));
    EXPECT_EQ(report.outcome, c.second);
  }
}

TEST(ScriptAligner, LostAfterSixSecondsAndWholeScriptSearchOncePerSecond) {
  const std::vector<std::string> words = made_up_words(240);
  for (const double silence : {0.0, 3.0}) {
    SCOPED_TRACE(silence);
    ScriptAligner aligner = aligner_for({joined(words)});
    aligner.add_silence(silence);
    double t = 0;
    // Unrelated speech (numbers match no script word) once a second: holding until six seconds are unplaced.
    for (; t < 6 + silence; t += 1) {
      const AlignReport report = aligner.ingest({HeardWord{std::nullopt, "4711", t, t + 0.1}});
      EXPECT_EQ(report.outcome, AlignOutcome::holding) << t;
    }
    EXPECT_EQ(aligner.ingest({HeardWord{std::nullopt, "4711", t, t}}).outcome, AlignOutcome::lost);
    // Lost: this ingest searches the whole script and finds nothing.
    t += 0.5;
    EXPECT_EQ(aligner.ingest({HeardWord{std::nullopt, "4711", t, t}}).outcome, AlignOutcome::lost);
    // Half a second later the reader is far outside the window, but no new whole-script search is due.
    EXPECT_EQ(aligner.ingest(heard(joined(words, 200, 210), t + 0.2, 0.03)).outcome, AlignOutcome::lost);
    const AlignReport found = aligner.ingest(heard(joined(words, 210, 215), t + 1.0, 0.03));
    EXPECT_EQ(found.outcome, AlignOutcome::moved);
    EXPECT_EQ(found.position, 214u);
  }
}

TEST(ScriptAligner, RereadOfAnEarlierPassage) {
  struct Case {
    bool twice;  // the passage also occurs at 100
    std::size_t position;
    double confidence;
  };
  for (const Case& c : {Case{false, 54, 1.0}, Case{true, 104, 0.7}}) {
    SCOPED_TRACE(c.twice);
    std::vector<std::string> words = made_up_words(300);
    if (c.twice)
      for (std::size_t i = 0; i < 5; ++i) words[100 + i] = words[50 + i];
    ScriptAligner aligner = aligner_for({joined(words)}, config(true, true));
    aligner.relocate(200, AlignReport{});
    const AlignReport report = aligner.ingest(heard(joined(words, 50, 55), 10));
    EXPECT_EQ(report.outcome, AlignOutcome::jumped_back);
    EXPECT_EQ(report.position, c.position);
    EXPECT_NEAR(report.confidence, c.confidence, 1e-12);
  }
  // Without the re-read search the same passage is out of reach.
  const std::vector<std::string> words = made_up_words(300);
  ScriptAligner aligner = aligner_for({joined(words)}, config(true, false));
  aligner.relocate(200, AlignReport{});
  EXPECT_EQ(aligner.ingest(heard(joined(words, 50, 55), 10)).outcome, AlignOutcome::holding);
}

TEST(ScriptAligner, LevenshteinSimilarity) {
  struct Case {
    std::string a, b;
    double min, similarity;
  };
  const Case cases[] = {
      {"abc", "abd", 0.75, 0},  // budget floor(0.25 x 3) = 0
      {"colour", "color", 0.75, 1 - 1.0 / 6},
      {"definately", "definitely", 0.75, 0.9},
      {"", "", 0.75, 1},
      {"same", "same", 0.99, 1},
      {"abcdefgh", "ab", 0.75, 0},  // lengths too far apart
      {"abcdefgh", "hgfedcba", 0.75, 0},
      {"kitten", "sitting", 0.5, 1 - 3.0 / 7},
  };
  for (const Case& c : cases) EXPECT_NEAR(levenshtein_similarity(c.a, c.b, c.min), c.similarity, 1e-12) << c.a;
  // Long words stay cheap and exact.
  const std::string long_a(10000, 'a');
  std::string long_b = long_a;
  long_b[5000] = 'b';
  EXPECT_NEAR(levenshtein_similarity(long_a, long_b, 0.75), 1 - 1.0 / 10000, 1e-12);
  EXPECT_EQ(levenshtein_similarity(long_a, std::string(10000, 'b'), 0.75), 0);
}

TEST(ScriptAligner, BadInputNeverLeavesTheScript) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<std::vector<HeardWord>> batches = {
      {{std::nullopt, "alpha", nan, nan}},
      {{std::nullopt, "bravo", -5, -10}, {std::nullopt, "charlie", 1e300, -1e300}},
      {{std::nullopt, "", 1, 2}, {std::nullopt, "   ", 2, 3}},
      {{std::nullopt, std::string(10000, 'x'), 3, 4}},
      {{std::nullopt, "delta", inf, inf}, {std::nullopt, "echo", -inf, inf}},
      {{std::nullopt, "foxtrot", 1e18, 1e18}},
      {{std::nullopt, "golf", 5, 6}},
  };
  for (const std::vector<std::string>& lines :
       {std::vector<std::string>{"alpha bravo charlie delta echo foxtrot golf"}, std::vector<std::string>{},
        std::vector<std::string>{"[cue: only cues]"}}) {
    ScriptAligner aligner = aligner_for(lines);
    const std::size_t n = aligner.index().words.size();
    for (const auto& batch : batches) {
      const AlignReport report = aligner.ingest(batch);
      EXPECT_TRUE(n == 0 ? report.position == 0 : report.position < n);
      EXPECT_FALSE(std::isnan(report.confidence));
      EXPECT_FALSE(std::isnan(report.rate));
      EXPECT_TRUE(n > 0 || report.outcome != AlignOutcome::moved || report.position == 0);
    }
  }
}

// A reader going through a made-up script with misheard words, fillers and uneven batches: whatever the
// aligner accepts lies within two words of the word truly read.
TEST(ScriptAligner, OneMinuteReadStaysOnTheReader) {
  std::mt19937 random(42);
  const std::vector<std::string> vocabulary = made_up_words(70, 3);
  const std::vector<std::string> common = {"the", "and", "of", "to", "a", "in", "we", "it"};
  std::vector<std::string> script;
  for (int i = 0; i < 170; ++i)
    script.push_back(random() % 3 == 0 ? common[random() % common.size()] : vocabulary[random() % vocabulary.size()]);
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < script.size(); i += 12) lines.push_back(joined(script, i, i + 12));

  ScriptAligner aligner = aligner_for(lines, config(true, true));
  double t = 0;
  std::size_t next = 0, accepted = 0;
  while (next < script.size()) {
    std::vector<HeardWord> batch;
    const std::size_t count = 1 + random() % 3;
    for (std::size_t k = 0; k < count && next < script.size(); ++k) {
      if (random() % 100 < 4) {
        batch.push_back({std::nullopt, "um", t, t + 0.2});
        t += 0.25;
      }
      const bool misheard = random() % 100 < 8;
      batch.push_back({std::nullopt, misheard ? std::to_string(random() % 1000) : script[next], t, t + 0.3});
      t += 1 / 2.7;
      ++next;
    }
    const AlignReport report = aligner.ingest(batch);
    if (report.outcome == AlignOutcome::moved || report.outcome == AlignOutcome::jumped_back) {
      ++accepted;
      const std::size_t truth = next - 1;
      EXPECT_LE(report.position > truth ? report.position - truth : truth - report.position, 2u)
          << "after word " << truth;
    }
  }
  EXPECT_GT(accepted, 40u);
  EXPECT_GT(t, 55.0);
}

}  // namespace
}  // namespace corvelin::voice
