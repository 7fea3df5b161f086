/*
 * Checks how the review log is turned into places on the timeline: the span of a transition, the
 * flat list of logged changes, and the joined regions that changed. Each test builds a small
 * project with the test_timeline helpers, fills a log by hand where one is needed, calls one
 * function and compares the result, mostly as text made by the text_of overloads. Spans and
 * changes print as start-end but regions as start+duration, so "9-10" and "9+1" name the same
 * stretch.
 */
#include "core/review/review_readouts.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/model/testing/test_timeline.h"

namespace corvelin {
namespace {

using namespace test_timeline;

std::string text_of(const std::optional<ReviewSpan>& span) {
  if (!span) return "none";
  return seconds_of(span->start) + "-" + seconds_of(span->end);
}

std::string text_of(const std::vector<ReviewLogChange>& changes) {
  // The numeric value of the kind picks the word, so this order must match the order of the
  // enumerators.
  static constexpr const char* kinds[] = {"clip", "transition", "removal"};
  std::string out;
  for (const ReviewLogChange& c : changes) {
    if (!out.empty()) out += ", ";
    out += std::string(kinds[static_cast<int>(c.kind)]) + " " + c.id + " r" + std::to_string(c.entry.revision) + " " +
           seconds_of(c.start) + "-" + seconds_of(c.end);
  }
  return out;
}

std::string text_of(const std::vector<TimeRange>& regions) {
  std::string out;
  for (const TimeRange& r : regions) {
    if (!out.empty()) out += ", ";
    out += seconds_of(r.start) + "+" + seconds_of(r.duration);
  }
  return out;
}

// Sets no anchor and no duration, so the removal is a point that stays at the given time.
ReviewRemoval removal_at(double time, std::string track = "v1") {
  ReviewRemoval r;
  r.trackID = std::move(track);
  r.time = sec(time);
  return r;
}

TEST(TransitionSpan, CentredOnTheCutOrAtTheOneClipLeft) {
  // "from" covers 7 to 10 and "to" covers 10 to 14, so the cut is at 10 and a 1 s transition spans
  // 9.5 to 10.5.
  const Project project =
      timeline({video("v1", "Screen", RippleMode::cut, {media_clip("from", 7, 3), media_clip("to", 10, 4)})});
  const ClipsAndTransitions objects = clips_and_transitions(project);
  const struct {
    // An empty side and an id the project lacks ("gone") must give the same span.
    std::optional<std::string> from, to;
    double duration;
    const char* span;
  } cases[] = {
      {"from", "to", 1, "9.5-10.5"},           {std::nullopt, "to", 1, "10-11"}, {"gone", "to", 1, "10-11"},
      {"from", std::nullopt, 1, "9-10"},       {"from", "gone", 1, "9-10"},      {"gone", "gone", 1, "none"},
      {std::nullopt, std::nullopt, 1, "none"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text_of(transition_span(transition("tr", c.from, c.to, c.duration), objects)), c.span)
        << c.from.value_or("-") << " " << c.to.value_or("-");
  }
  // An odd number of flicks: the half before the cut is rounded toward zero.
  Transition odd = transition("tr", "from", "to");
  // Of 3 flicks, 1 falls before the cut and the other 2 after it, so the span keeps its full
  // length.
  odd.duration = Time{3};
  EXPECT_EQ(transition_span(odd, objects), (ReviewSpan{sec(10) - Time{1}, sec(10) + Time{2}}));
}

TEST(ReviewChanges, ListClipsThenTransitionsThenRemovalsEntryByEntry) {
  Track v = video("v1", "Screen", RippleMode::cut, {media_clip("a", 0, 2), media_clip("b", 2, 2)});
  // The clips "x" and "y" do not exist, so "tr_lost" has no span and must drop out of the list
  // although the project holds the transition.
  v.transitions = {transition("tr_ab", "a", "b", 1), transition("tr_lost", "x", "y")};
  const Project project = timeline({v, audio("a1", "Mic", RippleMode::cut, {media_clip("m", 5, 1)})});

  ReviewLog log;
  EXPECT_TRUE(review_changes(log, project).empty());

  ReviewEntry first;
  first.revision = 1;
  first.added = {"b", "gone"};
  first.changed = {"a", "m"};
  // "m" is in the project at 5 to 6, so only its listing here keeps it out of the expected text.
  first.away = {"m"};
  first.transitions = {"tr_lost", "tr_ab", "tr_missing"};
  // The recorded time 9 must lose to the anchor: "a" ends at 2, and the offset of 0.5 puts the
  // removal at 2.5.
  ReviewRemoval anchored = removal_at(9);
  anchored.anchorClipID = "a";
  anchored.anchorEdge = ClipEdge::end;
  anchored.offset = sec(0.5);
  first.removals = {removal_at(3, "a1"), anchored};
  ReviewEntry second;
  second.revision = 2;
  // "b" is in both entries and must be listed once for each, since changes are not merged across
  // revisions.
  second.changed = {"b"};
  log.entries = {first, second};

  const std::vector<ReviewLogChange> changes = review_changes(log, project);
  EXPECT_EQ(text_of(changes),
            "clip b r1 2-4, clip a r1 0-2, transition tr_ab r1 1.5-2.5, removal a1 r1 3-3, removal v1 r1 2.5-2.5, "
            "clip b r2 2-4");
  EXPECT_EQ(changes[0].entry, first);
}

TEST(ChangedRegions, JoinChangesUpToTheGapApartInclusive) {
  // The clips cover 0-1, 2.5-3, 6-7, 9-10 and 9.5-9.75. With the default gap, c0 and c1 join
  // because 1.5 s lie between them, while c1 and c2 are 3 s apart and stay separate.
  const Project project = timeline({video("v1", "Screen", RippleMode::cut,
                                          {media_clip("c0", 0, 1), media_clip("c1", 2.5, 0.5), media_clip("c2", 6, 1),
                                           media_clip("c3", 9, 1), media_clip("c4", 9.5, 0.25)})});
  const struct {
    std::vector<std::string> clips;
    std::vector<double> removals;
    // Left empty, the call relies on the default gap of changed_regions.
    std::optional<double> gap;
    const char* regions;
  } cases[] = {
      {{"c2", "c1", "c0"}, {}, std::nullopt, "0+3, 6+1"},
      {{"c1", "c3"}, {}, std::nullopt, "2.5+0.5, 9+1"},
      {{"c2", "c3"}, {}, std::nullopt, "6+4"},  // 9 is exactly 2 s after 7
      {{"c2", "c3"}, {}, 1.5, "6+1, 9+1"},
      {{"c3", "c4"}, {}, 0, "9+1"},  // contained
      {{}, {4}, std::nullopt, "4+0"},
      {{"c0"}, {3}, std::nullopt, "0+3"},
      {{}, {}, std::nullopt, ""},
  };
  for (const auto& c : cases) {
    ReviewEntry entry;
    entry.changed = c.clips;
    // A removal adds a region of zero length, yet it can stretch a neighbour: c0 ends at 1 and a
    // removal at 3 is exactly 2 s later, which gives 0+3.
    for (const double at : c.removals) entry.removals.push_back(removal_at(at));
    ReviewLog log;
    log.entries = {entry};
    const std::vector<TimeRange> regions =
        c.gap ? changed_regions(log, project, sec(*c.gap)) : changed_regions(log, project);
    EXPECT_EQ(text_of(regions), c.regions) << c.regions;
  }
}

}  // namespace
}  // namespace corvelin
