/*
 * Checks how review-log entries become the changes the bar lists, how a selection survives
 * refreshes, and the exact wording of times and undo labels. Entries built by hand go through
 * Marks::make against one shared project and then through changes, so the two steps are tested
 * together. The selection test keeps one session across several refreshes, each starting from the
 * state the last one left. The clock and undo tests call their functions directly and need no
 * project.
 */
#include "app/timeline/review_bar.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/model/project.h"
#include "core/model/testing/test_timeline.h"
#include "core/review/review_log.h"

namespace corvelin::app::timeline {
namespace review_bar_tests {
namespace {

using namespace test_timeline;

ReviewEntry entry(std::int64_t revision, std::vector<std::string> changed, std::string label = "") {
  ReviewEntry e;
  e.revision = revision;
  e.label = std::move(label);
  e.author = "agent:story-writer";
  e.changed = std::move(changed);
  return e;
}

// The entry names no changed clips, so the cut alone gives it a place on the timeline.
ReviewEntry removal(std::int64_t revision, std::string track, double at) {
  ReviewEntry e = entry(revision, {}, "Cut");
  ReviewRemoval r;
  r.trackID = std::move(track);
  r.time = sec(at);
  r.duration = sec(1);
  e.removals.push_back(r);
  return e;
}

// The expected values below lean on these times: a and m both start at 65, a lasts only 0.04 s,
// and b follows on a's track from 66 to 72.
const Project project = test_timeline::timeline({
    video("v1", "Screen", RippleMode::cut,
          {media_clip("c", 20, 1), media_clip("a", 65, 0.04), media_clip("b", 66, 6), media_clip("d", 80, 1)}),
    video("v2", "Camera", RippleMode::cut, {media_clip("k", 0, 30)}),
    audio("a1", "Mic", RippleMode::cut, {media_clip("m", 65, 1)}),
});

std::vector<review_bar::Change> changes_of(std::vector<ReviewEntry> entries) {
  ReviewLog log;
  log.entries = std::move(entries);
  return changes(review::Marks::make(log, project), project);
}

TEST(ReviewBar, ChangesSayWhereTheyAreAndWhatKeepingThemMarksWatched) {
  struct Case {
    const char* name;
    ReviewEntry entry;
    std::string place;
    std::vector<std::pair<double, double>> windows;
  };
  // A removal's window reaches 0.3 s to each side of the cut but not below 0: a cut at 12 gives
  // 11.7 to 12.3, one at 0.1 gives 0 to 0.4. Clip windows are the clips' own extents, ordered by
  // start and then end, and stay separate even where they overlap or touch.
  const std::vector<Case> cases = {
      {"a removal", removal(1, "v2", 12), "Camera \u00b7 cut at 0:12", {{11.7, 12.3}}},
      {"a removal near the start", removal(1, "v2", 0.1), "Camera \u00b7 cut at 0:00.1", {{0, 0.4}}},
      {"one short clip", entry(1, {"a"}), "Screen \u00b7 1:05", {{65, 65.04}}},
      {"across two tracks",
       entry(1, {"b", "m", "a"}),
       "Screen, Mic \u00b7 1:05\u20131:12",
       {{65, 65.04}, {65, 66}, {66, 72}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto list = changes_of({c.entry});
    // A wrong count has to end the test here, because the next lines index into the list.
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].place, c.place);
    ASSERT_EQ(list[0].windows.size(), c.windows.size());
    for (std::size_t i = 0; i < c.windows.size(); ++i) {
      EXPECT_NEAR(list[0].windows[i].first, c.windows[i].first, 1e-9);
      EXPECT_NEAR(list[0].windows[i].second, c.windows[i].second, 1e-9);
    }
  }
  const auto both = changes_of({entry(1, {"gone"}), entry(2, {"m", "b", "b"}, "Tighten")});
  ASSERT_EQ(both.size(), 1u);  // the first edit's clip left the project
  // The repeated b counts once, and b comes before m although m is listed first and starts
  // earlier.
  EXPECT_EQ(both[0].clips, (std::vector<std::string>{"b", "m"}));
  EXPECT_EQ(both[0].revision, 2);
  // The change reaches from m's start at 65 to b's end at 66 + 6 = 72.
  EXPECT_DOUBLE_EQ(both[0].start, 65);
  EXPECT_DOUBLE_EQ(both[0].end, 72);
  EXPECT_EQ(both[0].title(), "Tighten");
  // With an empty label the title is made from the author: agent:story-writer reads as Story
  // Writer.
  EXPECT_EQ(changes_of({entry(3, {"c"})})[0].title(), "Story Writer's edit");
}

TEST(ReviewBar, RefreshKeepsOrMovesTheSelection) {
  ReviewLog log;
  log.entries = {entry(1, {"c"}), entry(2, {"a"}), entry(3, {"d"})};
  ReviewSession session;
  session.refresh(log, project, 10);
  EXPECT_EQ(session.refreshed, std::optional<std::uint64_t>(10));
  EXPECT_EQ(session.changes.size(), 3u);
  EXPECT_FALSE(session.selected.has_value());

  session.selected = 2;
  // Set by hand to show when it survives: it stays while revision 2 is still listed and is cleared
  // once the selection moves to another change.
  session.showing_before = true;
  session.refresh(log, project, 11);
  EXPECT_EQ(session.selected, std::optional<std::int64_t>(2));
  EXPECT_TRUE(session.showing_before);

  log.entries = {entry(1, {"c"}), entry(3, {"d"})};  // 2 kept: the next one in the old order
  session.refresh(log, project, 12);
  EXPECT_EQ(session.selected, std::optional<std::int64_t>(3));
  EXPECT_FALSE(session.showing_before);

  log.entries = {entry(1, {"c"})};  // the last one kept: the new last
  session.refresh(log, project, 13);
  EXPECT_EQ(session.selected, std::optional<std::int64_t>(1));

  log.entries = {};
  session.refresh(log, project, 14);
  EXPECT_FALSE(session.selected.has_value());
  EXPECT_TRUE(session.changes.empty());
}

TEST(ReviewBar, ClockReadsMinutesSecondsAndTenths) {
  // Rounding to tenths comes before the split into minutes, so 59.96 carries over to 1:00, and
  // 65.25 rounds up to 1:05.3. A tenth of zero is left out, hours appear only when needed, and
  // negative or NaN input reads 0:00.
  const std::vector<std::pair<double, std::string>> cases = {
      {65.25, "1:05.3"}, {5, "0:05"},         {3725, "1:02:05"}, {-3, "0:00"},
      {59.96, "1:00"},   {3599.5, "59:59.5"}, {0.04, "0:00"},    {std::nan(""), "0:00"},
  };
  for (const auto& [seconds, text] : cases) EXPECT_EQ(clock(seconds), text) << seconds;
}

TEST(ReviewBar, UndoReachCountsStepsBackFromTheNewest) {
  // Oldest step first, so the count runs from the back: revision 5 is second from the end and
  // takes 2 undo steps.
  const std::vector<ActivityStep> steps = {
      {.at = std::nullopt, .label = "a", .author = "user", .revision = 4},
      {.at = std::nullopt, .label = "b", .author = "user", .revision = 5},
      {.at = std::nullopt, .label = "c", .author = "user", .revision = 6},
  };
  const UndoReach newest = undo_reach(steps, 6);
  EXPECT_EQ(newest.kind, UndoReach::Kind::Newest);
  EXPECT_EQ(newest.label(), "Undo");
  EXPECT_EQ(newest.tip(), "Undo this change: it's the newest step");

  const UndoReach two = undo_reach(steps, 5);
  EXPECT_EQ(two, (UndoReach{UndoReach::Kind::Steps, 2}));
  EXPECT_EQ(two.label(), "Undo to here (2 steps)");
  EXPECT_EQ(two.tip(), "Undo is step by step: this change is 2 steps back, so this undoes it and the step after it");

  const UndoReach three = undo_reach(steps, 4);
  EXPECT_EQ(three.label(), "Undo to here (3 steps)");
  EXPECT_EQ(three.tip(),
            "Undo is step by step: this change is 3 steps back, so this undoes it and the 2 steps after it");

  // Neither revision is in the list: 3 comes before the oldest step, and -1 matches nothing.
  for (const std::int64_t lost : {std::int64_t{3}, std::int64_t{-1}}) {
    const UndoReach outside = undo_reach(steps, lost);
    EXPECT_EQ(outside.kind, UndoReach::Kind::Outside);
    EXPECT_EQ(outside.label(), "Undo");
    EXPECT_EQ(outside.tip(),
              "This change isn't in this session's undo history (it was made before the project opened)");
  }
}

}  // namespace
}  // namespace review_bar_tests
}  // namespace corvelin::app::timeline
