#include "core/script/prompter_fit.h"

#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

namespace corvelin {
namespace {

using Pairs = std::vector<PrompterPair>;

constexpr std::int64_t kSecond = Time::per_second;

ProductionTakePrompterSample sample(std::int64_t flicks, double progress) {
  ProductionTakePrompterSample s;
  s.time = Time{flicks};
  s.progress = progress;
  return s;
}

TEST(PrompterPairs, PairsWithTheLastHeardWordWithinThreeSeconds) {
  // Heard words start at 1 s, 2 s (no script word), 4 s and 10 s.
  const std::vector<ScriptAlignerWord> words{{"a", Time{1 * kSecond}, Time{}},
                                             {"b", Time{2 * kSecond}, Time{}},
                                             {"c", Time{4 * kSecond}, Time{}},
                                             {"d", Time{10 * kSecond}, Time{}}};
  ScriptAlignment alignment;
  alignment.words = {5, -1, 6, 7};
  const std::vector<ProductionTakePrompterSample> samples{
      sample(0, 0.0),                // before anything was heard
      sample(1 * kSecond, 0.1),      // at the heard word
      sample(3 * kSecond, 0.2),      // word b read no script word: still word 5
      sample(7 * kSecond, 0.3),      // exactly 3 s after word c
      sample(7 * kSecond + 1, 0.4),  // a flick later
      sample(20 * kSecond, 0.5),     // long after the last word
  };
  EXPECT_EQ(script_aligner::prompter_pairs(samples, words, alignment), (Pairs{{0.1, 5}, {0.2, 5}, {0.3, 6}}));

  // Samples out of time order are sorted first, so none is lost.
  const std::vector<ProductionTakePrompterSample> shuffled{samples[3], samples[1], samples[2]};
  EXPECT_EQ(script_aligner::prompter_pairs(shuffled, words, alignment), (Pairs{{0.1, 5}, {0.2, 5}, {0.3, 6}}));

  // An alignment shorter than the transcript pairs only over the entries it has.
  ScriptAlignment short_alignment;
  short_alignment.words = {5, -1};
  EXPECT_EQ(script_aligner::prompter_pairs(samples, words, short_alignment), (Pairs{{0.1, 5}, {0.2, 5}}));
  EXPECT_TRUE(script_aligner::prompter_pairs(samples, words, ScriptAlignment{}).empty());
  EXPECT_TRUE(script_aligner::prompter_pairs(samples, {}, alignment).empty());
}

TEST(PrompterFit, FitsARisingLine) {
  const auto line = script_aligner::fit({{0.0, 10}, {0.25, 35}, {0.5, 60}, {1.0, 110}});
  ASSERT_TRUE(line.has_value());
  EXPECT_DOUBLE_EQ(line->intercept, 10.0);
  EXPECT_DOUBLE_EQ(line->slope, 100.0);
}

TEST(PrompterFit, RefusesDegenerateData) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const Pairs cases[] = {
      {},
      {{0.0, 0}, {0.5, 50}, {1.0, 100}},                   // three pairs
      {{0.5, 1}, {0.5, 2}, {0.5, 3}, {0.5, 4}, {0.5, 5}},  // one progress value
      {{0.0, 100}, {0.3, 70}, {0.6, 40}, {1.0, 0}},        // falling
      {{0.0, 5}, {0.3, 5}, {0.6, 5}, {1.0, 5}},            // flat
      {{0.0, 0}, {nan, 10}, {0.6, 60}, {1.0, 100}},        // not a number
      {{0.0, 0}, {inf, 10}, {0.6, 60}, {1.0, 100}},
  };
  for (const auto& pairs : cases) EXPECT_EQ(script_aligner::fit(pairs), std::nullopt) << pairs.size();
}

}  // namespace
}  // namespace corvelin
