/*
 * Checks how a take's readings are placed on the timeline, gathered per Script line, measured for
 * fluency and searched for off-script stretches. The fixtures build a take with timed words,
 * alignment entries and readings, plus a project whose clips play the take's media. Placement
 * tests turn take time into timeline ranges through those clips; fluency and stretch tests need no
 * project and work from the take text.
 */
#include "api/ops/script/reading_candidates.h"

#include <gtest/gtest.h>

#include "api/testing/production_fixture.h"

namespace corvelin {
namespace {

using namespace test_timeline;
namespace pf = production_fixture;

const ProductionScript kScript = pf::script("s1", "Intro", {{"the cat sat", "on the mat"}});

// The take's words 0 to 5 of take time; clip "a" plays take time 0 to 5 s from 10 s on the timeline.
SharedTakeText take_text(std::vector<ProductionTakeReading> readings) {
  // Entry i is the Script word that take word i matched, counted across both strings of the
  // Script, so 0 to 5 in order is a take said exactly as written.
  return pf::text(pf::take("t1", "s1", "med_a", 1), kScript,
                  pf::words({{"the", 0, 1}, {"cat", 1, 2}, {"sat", 2, 3}, {"on", 3, 4}, {"the", 4, 5}, {"mat", 5, 6}}),
                  {0, 1, 2, 3, 4, 5}, std::move(readings));
}

Project played(std::vector<Clip> clips) {
  Project p = timeline({audio("a1", "Mic", RippleMode::cut, std::move(clips))});
  p.production = Production{{kScript}, {pf::take("t1", "s1", "med_a", 1)}};
  return p;
}

// The reading spans take time 1-3 s, so each clip plays one second of it: 11-12 s from "a", and
// 12-13 s plus the gap from "b".
TEST(ReadingPlacement, SharesRangesAndJoiningAcrossClips) {
  // Clip "a" plays take time 0-2 s; clip "b" plays 2-6 s, placed `gap` seconds after "a" ends.
  struct Case {
    double gap;
    std::size_t ranges;
  };
  const ProductionTake take = pf::take("t1", "s1", "med_a", 1);
  // Ranges up to a millisecond apart, or overlapping by as much, join into one; at 2 ms they stay
  // two. The share is 1 either way, since both halves play.
  for (const Case c : {Case{0.001, 1}, Case{-0.001, 1}, Case{0.002, 2}, Case{-0.002, 2}, Case{0.5, 2}}) {
    const Project p = played({media_clip("a", 10, 2), at_source(media_clip("b", 12 + c.gap, 4), 2)});
    const ScriptToolsPlacement placed = script_tools::placement(sec(1), sec(2), take, p);
    EXPECT_EQ(placed.timeline.size(), c.ranges) << c.gap;
    EXPECT_DOUBLE_EQ(placed.share, 1.0) << c.gap;
    EXPECT_EQ(placed.timeline.front().start, sec(11)) << c.gap;
    EXPECT_EQ(placed.timeline.back().end(), sec(13 + c.gap)) << c.gap;
  }
  // Without "b", 1-2 s of the wanted 1-3 s plays: one second of two.
  const Project p = played({media_clip("a", 10, 2)});
  EXPECT_DOUBLE_EQ(script_tools::placement(sec(1), sec(2), take, p).share, 0.5);
  // No length counts as a millisecond; nothing played is a share of 0 and no ranges.
  const ScriptToolsPlacement instant = script_tools::placement(sec(1), sec(0), take, p);
  EXPECT_EQ(instant.timeline, (std::vector<TimeRange>{TimeRange{sec(11), Time{Time::per_millisecond}}}));
  EXPECT_DOUBLE_EQ(instant.share, 1.0);
  const ScriptToolsPlacement nowhere = script_tools::placement(sec(30), sec(1), take, p);
  EXPECT_TRUE(nowhere.timeline.empty());
  EXPECT_EQ(nowhere.share, 0.0);
}

// A number comes from the reading's place among its line's readings in the take's list, not from
// its time: the one at 3 s is listed last and is number 3, yet stands second in the result because
// it plays.
TEST(ReadingCandidates, NumbersReadingsWithinATakeAndPutsUnplayedOnesLast) {
  // ch1.l1 is read three times: at take time 0 (played from 10 s), at 5 (not played) and at 3 (played from
  // 13 s, under clip "a" too); ch1.l2 once between the first two.
  const SharedTakeText text = take_text({pf::reading("ch1.l1", 0, 2, 0, 1, 3), pf::reading("ch1.l2", 3, 5, 3, 4, 3),
                                         pf::reading("ch1.l1", 5, 5, 20, 21, 1), pf::reading("ch1.l1", 3, 3, 3, 4, 1)});
  const Project p = played({media_clip("a", 10, 5)});
  const ScriptToolsCandidates map = script_tools::candidates({text}, p);
  ASSERT_EQ(map.size(), 2u);
  const std::vector<ScriptToolsCandidate>& l1 = map.at(ScriptToolsLineKey{"s1", "ch1.l1"});
  ASSERT_EQ(l1.size(), 3u);
  EXPECT_EQ(l1[0].reading_number, 1u);
  EXPECT_EQ(l1[1].reading_number, 3u);
  EXPECT_EQ(l1[1].position(), sec(13));
  EXPECT_EQ(l1[2].reading_number, 2u);
  EXPECT_TRUE(l1[2].timeline.empty());
  // With no timeline range the position falls back to the reading's start in take time, a
  // different scale from the positions above.
  EXPECT_EQ(l1[2].position(), sec(20));
  // Numbers restart for each line, so the second reading in the take's list is the first of
  // ch1.l2.
  EXPECT_EQ(map.at(ScriptToolsLineKey{"s1", "ch1.l2"}).front().reading_number, 1u);
  // Each candidate shares the take text rather than copying it.
  EXPECT_EQ(l1[0].take.get(), text.get());
}

// Both takes are called t1 and differ in their media, so a lookup by id alone would give one take
// the other's clips.
TEST(ReadingPlacement, TakesSharingAnIDKeepTheirOwnClips) {
  Project p = played({media_clip("a", 10, 5), media_clip("b", 40, 5, "med_b")});
  p.media.push_back(MediaItem::with_id("med_b", "/media/b.wav", MediaKind::audio, MediaRole::other));
  const ProductionTake again = pf::take("t1", "s1", "med_b", 2);
  p.production->takes.push_back(again);
  const TakePlacements placements(p);
  EXPECT_EQ(placements.place(sec(1), sec(1), p.production->takes[0]).timeline, (std::vector<TimeRange>{span(11, 1)}));
  // `again` is a separate object from the project's second take, so the lookup can't depend on the
  // address of the take passed in.
  EXPECT_EQ(placements.place(sec(1), sec(1), again).timeline, (std::vector<TimeRange>{span(41, 1)}));
}

TEST(ReadingCandidates, KeysOrderByteByByte) {
  // The first differing byte decides, '1' before '2', although 10 is the larger number.
  EXPECT_LT((ScriptToolsLineKey{"s1", "ch10.l1"}), (ScriptToolsLineKey{"s1", "ch2.l1"}));
  EXPECT_LT((ScriptToolsLineKey{"s1", "ch9.l1"}), (ScriptToolsLineKey{"s2", "ch1.l1"}));
}

// Fluency over a take whose words and alignment entries the case gives, of the reading over all its words
// lasting a second per word.
ScriptToolsFluency measured(std::vector<const char*> said, std::vector<std::int64_t> entries,
                            std::vector<std::vector<std::int64_t>> substitutions = {}) {
  std::vector<ScriptAlignerWord> words;
  for (std::size_t i = 0; i < said.size(); ++i)
    words.push_back(ScriptAlignerWord{said[i], sec(static_cast<double>(i)), sec(static_cast<double>(i) + 1)});
  // A reading's last word is inclusive. This index and the end time are taken from the word count
  // before the words are moved into the text below.
  const auto last = static_cast<std::int64_t>(words.size()) - 1;
  const ProductionTakeReading reading =
      pf::reading("ch1.l1", 0, last, 0, static_cast<double>(words.size()), 3, 0, 0, 0);
  const SharedTakeText text = pf::text(pf::take("t1", "s1", "med_a", 1), kScript, std::move(words), std::move(entries),
                                       {reading}, substitutions);
  return script_tools::fluency(reading, *text);
}

// An unmatched word that says the same as one close by counts as repeated, other unmatched words
// as added, and neighbouring repeats form one run: "the cat the cat sat" with its first two words
// unmatched gives 2 repeated words in 1 run.
TEST(ReadingFluency, RepeatsRunsAndAddedWords) {
  struct Case {
    const char* name;
    std::vector<const char*> words;
    std::vector<std::int64_t> entries;
    std::vector<std::vector<std::int64_t>> substitutions;
    std::uint64_t repeated;
    std::int64_t runs;
    std::int64_t added;
  };
  // A repeat two words away still counts, one four words away does not. The substitution pairs
  // take word 1 with Script word 1, so "bat" is neither repeated nor added. In the last case the
  // third word has no alignment entry and counts as no flaw.
  const std::vector<Case> cases = {
      {"said twice, second matched", {"the", "the", "cat"}, {-1, 0, 1}, {}, 1, 1, 0},
      {"two repeats in a row", {"the", "cat", "the", "cat", "sat"}, {-1, -1, 0, 1, 2}, {}, 2, 1, 0},
      {"two repeats apart", {"the", "the", "cat", "cat", "sat"}, {-1, 0, -1, 1, 2}, {}, 2, 2, 0},
      {"key of punctuation only", {"the", "--", "cat"}, {0, -1, 1}, {}, 0, 0, 1},
      {"unmatched and unrepeated", {"the", "dog", "cat"}, {0, -1, 1}, {}, 0, 0, 1},
      {"too far to repeat", {"the", "a", "b", "c", "the"}, {0, 1, 2, 3, -1}, {}, 0, 0, 1},
      {"a substitution is no extra word", {"the", "bat", "sat"}, {0, -1, 2}, {{1, 1}}, 0, 0, 0},
      {"past the alignment's list", {"the", "cat", "the"}, {0, 1}, {}, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const ScriptToolsFluency f = measured(c.words, c.entries, c.substitutions);
    // Comparing with a filled optional also fails if the words were not measured, which leaves
    // `repeated` empty.
    EXPECT_EQ(f.repeated, std::optional<std::uint64_t>(c.repeated)) << c.name;
    EXPECT_EQ(f.repeat_runs, c.runs) << c.name;
    EXPECT_EQ(f.added, c.added) << c.name;
    EXPECT_EQ(f.words, static_cast<std::int64_t>(c.words.size())) << c.name;
  }
}

// A reading is measured when its word range fits the take's six words. Otherwise the counts stored
// in it are used, and it has neither a repeat count nor a pace.
TEST(ReadingFluency, StoredFiguresWhenTheWordsDoNotFitAndPaceLimits) {
  const SharedTakeText text = take_text({});
  struct Case {
    ProductionTakeReading reading;
    bool measured;
    std::optional<double> wpm;
    std::int64_t dropped;
    std::int64_t added;
    std::int64_t words;
  };
  // In the first unmeasured case, stored counts of 4 words, 3 dropped, 5 added and 1 substituted
  // give 3 - 1 = 2 dropped, 5 - 1 = 4 added and 4 + 5 = 9 words. In the next, 2 substituted exceed
  // both other counts, and the differences stop at 0. The three bad ranges start below 0, end
  // before they start, and run past word 5.
  const std::vector<Case> cases = {
      // 3 words in 1.5 s.
      {pf::reading("l", 0, 2, 0, 1.5, 3, 0, 0, 0), true, 120.0, 0, 0, 3},
      // 0.2 s is too short to have a pace.
      {pf::reading("l", 0, 0, 0, 0.2, 1), true, std::nullopt, 0, 0, 1},
      // Dropped counts less the substituted ones; unmeasured readings use the stored counts.
      {pf::reading("l", -1, 2, 0, 3, 4, 3, 5, 1), false, std::nullopt, 2, 4, 9},
      {pf::reading("l", 2, 1, 0, 3, 4, 0, 1, 2), false, std::nullopt, 0, 0, 5},
      {pf::reading("l", 4, 6, 0, 3, 4), false, std::nullopt, 0, 0, 4},
  };
  for (const Case& c : cases) {
    const ScriptToolsFluency f = script_tools::fluency(c.reading, *text);
    EXPECT_EQ(f.repeated.has_value(), c.measured) << c.reading.firstTranscriptWord;
    EXPECT_EQ(f.wpm, c.wpm) << c.reading.firstTranscriptWord;
    EXPECT_EQ(f.dropped, c.dropped) << c.reading.firstTranscriptWord;
    EXPECT_EQ(f.added, c.added) << c.reading.firstTranscriptWord;
    EXPECT_EQ(f.words, c.words) << c.reading.firstTranscriptWord;
  }
}

// Stretches come take by take in the list's order, so `text` gives the first two found and `whole`
// the last two.
TEST(OffScriptStretches, RunsOfUnmatchedWordsWithTheirNeighbouringLines) {
  // Words 2-3 and 7-8 match nothing; word 6 stands for a misheard Script word and splits nothing off.
  const SharedTakeText text =
      pf::text(pf::take("t1", "s1", "med_a", 1), kScript,
               pf::words({{"the", 0, 1},
                          {"cat", 1, 2},
                          {"um", 2, 3},
                          {"er", 3, 4},
                          {"sat", 4, 5},
                          {"on", 5, 6},
                          {"da", 6, 7},
                          {"well", 7, 8},
                          {"bye", 8, 9}}),
               {0, 1, -1, -1, 2, 3, -1, -1, -1},
               {pf::reading("ch1.l1", 0, 4, 0, 5, 3), pf::reading("ch1.l2", 5, 6, 5, 7, 2)}, {{6, 5}});
  // The added reading covers words 0-5, so it encloses the stretch at 2-3 as ch1.l1 does. It goes
  // into a copy to keep `text` as the case without it.
  auto whole = std::make_shared<ScriptToolsTakeText>(*text);
  whole->readings.insert(whole->readings.begin(), pf::reading("ch1.l0", 0, 5, 0, 6, 4));
  const std::vector<ScriptToolsStretch> found = script_tools::stretches({text, whole});
  ASSERT_EQ(found.size(), 4u);
  const auto line = [](const std::optional<std::string>& l) { return l.value_or("-"); };
  EXPECT_EQ((std::vector<std::string>{std::to_string(found[0].first), std::to_string(found[0].last),
                                      line(found[0].before), line(found[0].inside), line(found[0].after)}),
            (std::vector<std::string>{"2", "3", "-", "ch1.l1", "ch1.l2"}));
  EXPECT_EQ((std::vector<std::string>{std::to_string(found[1].first), std::to_string(found[1].last),
                                      line(found[1].before), line(found[1].inside), line(found[1].after)}),
            (std::vector<std::string>{"7", "8", "ch1.l2", "-", "-"}));
  // The enclosing reading listed first is the one inside; the reading before is the one ending latest.
  EXPECT_EQ(line(found[2].inside), "ch1.l0");
  // ch1.l2 ends at word 6, after ch1.l0 at 5 and ch1.l1 at 4.
  EXPECT_EQ(line(found[3].before), "ch1.l2");
  // Takes without words or readings have no stretches.
  auto wordless = std::make_shared<ScriptToolsTakeText>(*text);
  wordless->words.clear();
  auto unread = std::make_shared<ScriptToolsTakeText>(*text);
  unread->readings.clear();
  EXPECT_TRUE(script_tools::stretches({wordless, unread}).empty());
}

}  // namespace
}  // namespace corvelin
