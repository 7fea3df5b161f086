/*
 * Checks the cost of a reading under each rule, the ranking built on it, the choice across lines
 * and the sentences that explain it. The tests build candidates by hand with a chosen position,
 * flaws, share and rejection, so no project or alignment is involved. Take ids name the readings
 * in the expected results. Costs are small whole or half numbers in most tests, so each expected
 * winner can be worked out from the rule's formula and the order penalty.
 */
#include "api/ops/script/reading_choice.h"

#include <gtest/gtest.h>

#include "api/testing/production_fixture.h"

namespace corvelin {
namespace {

using test_timeline::sec;

// A reading of a line at `at` seconds on the timeline (or, unplayed, in take time) from the take `take`.
ScriptToolsCandidate reading_at(std::string take, double at, ScriptToolsFluency f = {}, bool rejected = false,
                                double share = 1.0, std::string line = "ch1.l1") {
  // The status has to be set before the take is moved into the shared text.
  ProductionTake t = production_fixture::take(take, "s1", "med_a", 1);
  if (rejected) t.status = ProductionTakeStatus::rejected;
  auto text = std::make_shared<ScriptToolsTakeText>();
  text->take = std::move(t);
  ScriptToolsCandidate c;
  c.take = text;
  c.reading = production_fixture::reading(std::move(line), 0, 1, at, at + 1, 2);
  c.fluency = f;
  c.on_timeline = share;
  // The range is one second long whatever the share, so a share of 0.4 changes eligibility but not
  // the position. With no share the range stays empty and the position comes from the reading's
  // take time.
  if (share > 0) c.timeline = {TimeRange{sec(at), sec(1)}};
  return c;
}

// Repeats are given as runs, which the costs use; `repeated`, which the description uses, keeps
// its default.
ScriptToolsFluency flaws(std::int64_t dropped, std::int64_t runs, std::int64_t substituted, std::int64_t added) {
  ScriptToolsFluency f;
  f.dropped = dropped;
  f.repeat_runs = runs;
  f.substituted = substituted;
  f.added = added;
  return f;
}

std::vector<std::string> takes_of(const std::vector<ScriptToolsCandidate>& list) {
  std::vector<std::string> out;
  for (const ScriptToolsCandidate& c : list) out.push_back(c.take->take.id);
  return out;
}

TEST(ReadingCosts, EachRuleWeighsFlawsRankAndRejection) {
  // Ranks by position, latest first: B (20), D (20, after B in the list), A (10), C (5).
  const std::vector<ScriptToolsCandidate> readings = {reading_at("A", 10), reading_at("B", 20, flaws(1, 0, 0, 0)),
                                                      reading_at("C", 5, flaws(0, 1, 0, 2)),
                                                      reading_at("D", 20, {}, true)};
  struct Case {
    TakeRule rule;
    std::vector<double> costs;
    std::vector<std::string> ranked;
  };
  // Under `best`, A pays 1.5 for not being latest, B 5 + 10 for its dropped word, C 10 + 2 + 1.5,
  // and D 1000 + 1.5, since it ranks second at B's position. Under `fluent` the ranks 2, 0, 3 and
  // 1 add 0.02, 0, 0.03 and 0.01. Under `last` they add 2, 0, 3 and 1, B pays 100, and C's flaws
  // cost nothing.
  const std::vector<Case> cases = {
      {TakeRule::best, {1.5, 15, 13.5, 1001.5}, {"A", "C", "B", "D"}},
      {TakeRule::fluent, {0.02, 10, 12.03, 1000.01}, {"A", "B", "C", "D"}},
      {TakeRule::last, {2, 100, 3, 1001}, {"A", "C", "B", "D"}},
  };
  for (const Case& c : cases) {
    const std::vector<double> got = script_tools::costs(readings, c.rule);
    ASSERT_EQ(got.size(), c.costs.size());
    // Compared with a tolerance because hundredths are not exact in a double.
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.costs[i], 1e-9) << word_of(c.rule) << " " << i;
    EXPECT_EQ(takes_of(script_tools::ranked(readings, c.rule)), c.ranked) << word_of(c.rule);
  }
}

// In the first check the early reading costs 1 + 1.5 = 2.5 against 0, so the late one leads. In
// the second it costs 1.5 against 2 and leads itself. In the third X and Y both cost 1.5, and Z
// costs 3.
TEST(ReadingCosts, BestPrefersTheLatestUnlessAnEarlierOneIsCleanerByMoreThanTheMargin) {
  // A substituted word costs 1, below the 1.5 an earlier reading pays; two added words cost more.
  EXPECT_EQ(takes_of(script_tools::ranked({reading_at("early", 5, flaws(0, 0, 1, 0)), reading_at("late", 10)},
                                          TakeRule::best)),
            (std::vector<std::string>{"late", "early"}));
  EXPECT_EQ(takes_of(script_tools::ranked({reading_at("early", 5), reading_at("late", 10, flaws(0, 0, 0, 2))},
                                          TakeRule::best)),
            (std::vector<std::string>{"early", "late"}));
  // Equal costs: the later reading first, whatever the list order.
  EXPECT_EQ(takes_of(script_tools::ranked(
                {reading_at("X", 5), reading_at("Y", 10), reading_at("Z", 20, flaws(0, 0, 0, 3))}, TakeRule::best)),
            (std::vector<std::string>{"Y", "X", "Z"}));
}

ScriptToolsLine line(std::string id, std::vector<ScriptToolsCandidate> readings) {
  return {ScriptToolsLineKey{"s1", std::move(id)}, std::move(readings)};
}

// C then D costs 0 + 3. Ending in A costs 1.5 for A plus the penalty of 100,000 after either first
// reading, so A loses although it tops its own line's ranking.
TEST(ChooseReadings, KeepsTheScriptsOrderOverTheCheaperReading) {
  // The second line's cheaper reading (A, at 5 s) plays before both readings of the first line.
  const std::vector<ScriptToolsPick> picks =
      script_tools::choose({line("ch1.l1", {reading_at("B", 10), reading_at("C", 20)}),
                            line("ch1.l2", {reading_at("A", 5), reading_at("D", 30, flaws(0, 0, 0, 3))})},
                           TakeRule::best);
  ASSERT_EQ(picks.size(), 2u);
  EXPECT_EQ(picks[0].chosen.take->take.id, "C");
  EXPECT_EQ(picks[1].chosen.take->take.id, "D");
  EXPECT_EQ(picks[1].first.take->take.id, "A");
  EXPECT_EQ(takes_of(picks[1].others), (std::vector<std::string>{"A"}));
  // D starts after C, so the pick itself is in order even though it is not the line's first
  // choice.
  EXPECT_FALSE(picks[1].out_of_order);
  // The flaws in brackets belong to the reading passed over; the part after the semicolon
  // describes the one kept.
  EXPECT_EQ(script_tools::why(picks[1], TakeRule::best),
            "keeps the Script's order (the reading in A, clean, plays out of order with the lines either side); "
            "3 added");
}

// With one reading per line there is nothing to swap, so the penalty cannot change the pick and is
// reported instead. The case at 20 s shows that equal positions count as out of order.
TEST(ChooseReadings, SingleReadingsOutOfOrderAreKeptAndSaidToBe) {
  struct Case {
    double second;  // where the second line's only reading plays; the first line's plays at 20 s
    bool out_of_order;
  };
  for (const Case c : {Case{10, true}, Case{20, true}, Case{30, false}}) {
    const std::vector<ScriptToolsPick> picks = script_tools::choose(
        {line("ch1.l1", {reading_at("A", 20)}), line("ch1.l2", {reading_at("B", c.second)})}, TakeRule::best);
    ASSERT_EQ(picks.size(), 2u);
    EXPECT_EQ(picks[1].out_of_order, c.out_of_order) << c.second;
    // A line's sole reading counts as its latest, having no others to compare with.
    EXPECT_EQ(script_tools::why(picks[1], TakeRule::best),
              c.out_of_order ? "the latest complete reading; clean; out of the Script's order"
                             : "the latest complete reading; clean");
  }
}

TEST(ChooseReadings, LinesWithoutEligibleReadingsAreLeftOutAndTheirNeighboursMeet) {
  // The middle line plays under half; the lines either side then count as neighbours, so the third line's
  // reading at 15 s breaks the order of the first line's at 20 s.
  const std::vector<ScriptToolsPick> picks = script_tools::choose(
      {line("ch1.l1", {reading_at("A", 20)}), line("ch1.l2", {reading_at("B", 25, {}, false, 0.4)}),
       line("ch1.l3", {reading_at("C", 15), reading_at("D", 30, flaws(0, 0, 0, 4))})},
      TakeRule::best);
  ASSERT_EQ(picks.size(), 2u);
  EXPECT_EQ(picks[0].key.line, "ch1.l1");
  EXPECT_EQ(picks[1].key.line, "ch1.l3");
  // C would cost 1.5 against D's 4, but it starts before A's 20 s and takes on the order penalty.
  EXPECT_EQ(picks[1].chosen.take->take.id, "D");
  // The share is just under the half that a reading needs, so no line is left and the result is
  // empty.
  EXPECT_TRUE(script_tools::choose({line("ch1.l1", {reading_at("A", 20, {}, false, 0.49)})}, TakeRule::best).empty());
  EXPECT_TRUE(script_tools::choose({}, TakeRule::best).empty());
}

TEST(ChooseReadings, ARejectedTakeLosesUnlessTheOrderCallsForIt) {
  // Alone, the good take's reading with two added words beats the rejected take's clean one.
  const auto alone = script_tools::choose(
      {line("ch1.l1", {reading_at("good", 10, flaws(0, 0, 0, 2)), reading_at("bad", 20, {}, true)})}, TakeRule::best);
  ASSERT_EQ(alone.size(), 1u);
  // The good take costs 2 for its added words and 1.5 for being earlier, 3.5 in all, against 1000
  // for the rejected one.
  EXPECT_EQ(alone[0].chosen.take->take.id, "good");
  // With a next line read only at 15 s, keeping the order is worth more than the rejection.
  const auto ordered = script_tools::choose({line("ch1.l1", {reading_at("bad", 10, {}, true), reading_at("good", 20)}),
                                             line("ch1.l2", {reading_at("next", 15)})},
                                            TakeRule::best);
  ASSERT_EQ(ordered.size(), 2u);
  // The rejected reading costs 1000 + 1.5 for being earlier, and the next line follows it in
  // order. The good one costs 0, but at 20 s it puts the next line's 15 s out of order for
  // 100,000.
  EXPECT_EQ(ordered[0].chosen.take->take.id, "bad");
}

TEST(ExplainPick, EveryRulesPhrase) {
  const ScriptToolsCandidate late = reading_at("T", 20);
  const ScriptToolsCandidate early = reading_at("E", 10);
  const ScriptToolsCandidate dropped = reading_at("T", 20, flaws(1, 0, 0, 0));
  struct Case {
    TakeRule rule;
    ScriptToolsCandidate chosen;
    std::vector<ScriptToolsCandidate> others;
    bool out_of_order;
    const char* why;
  };
  // Among the later readings M at 20 s is named, not L at 30 s, which is listed first, nor N,
  // which shares M's position but comes after it. The reading called "same" starts with the pick,
  // so the pick is neither the latest nor earlier than another, and just its description is left.
  const std::vector<Case> cases = {
      {TakeRule::best, late, {}, false, "the latest complete reading; clean"},
      {TakeRule::best, dropped, {early}, false, "the latest reading (none is complete); 1 dropped"},
      {TakeRule::best,
       early,
       {reading_at("L", 30, flaws(0, 0, 0, 2)), reading_at("M", 20, flaws(0, 0, 0, 3)),
        reading_at("N", 20, flaws(0, 0, 0, 4))},
       false,
       "cleaner than the later one in M (3 added); clean"},
      {TakeRule::best, early, {reading_at("same", 10)}, false, "clean"},
      {TakeRule::fluent, late, {early}, false, "the cleanest, and the latest; clean"},
      {TakeRule::fluent, early, {late}, false, "the cleanest; clean"},
      {TakeRule::last, late, {early}, true, "the last reading; clean; out of the Script's order"},
      {TakeRule::last, early, {dropped}, false, "the last complete reading; clean"},
  };
  for (const Case& c : cases) {
    // The chosen reading is also passed as the line's first, which keeps `why` on the rule's
    // phrases rather than the one about order.
    const ScriptToolsPick pick{ScriptToolsLineKey{"s1", "ch1.l1"}, c.chosen, c.chosen, c.others, c.out_of_order};
    EXPECT_EQ(script_tools::why(pick, c.rule), c.why);
  }
}

TEST(DescribeReading, NamesEachFlawInOrder) {
  ScriptToolsFluency all = flaws(1, 1, 4, 3);
  // Differs from the single run above, so the expected "2 said twice" shows that words are
  // printed, not runs.
  all.repeated = 2;
  ScriptToolsFluency none_repeated;
  // A measured count of zero reads the same as no count: neither is mentioned.
  none_repeated.repeated = 0;
  struct Case {
    ScriptToolsFluency fluency;
    const char* text;
  };
  for (const Case& c :
       {Case{all, "1 dropped, 2 said twice, 3 added, 4 misheard or changed"}, Case{none_repeated, "clean"},
        Case{flaws(0, 0, 2, 0), "2 misheard or changed"}, Case{{}, "clean"}})
    EXPECT_EQ(script_tools::describe(reading_at("T", 1, c.fluency)), c.text);
}

}  // namespace
}  // namespace corvelin
