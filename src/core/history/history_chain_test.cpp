/*
 * Checks the walk back through the history log on small hand-made logs: the clips it rebuilds, the
 * records it picks and the revision it names when it fails. Records and clips are compared whole,
 * so the helpers build them from fixed values.
 */
#include "core/history/history_chain.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/model/testing/test_timeline.h"

namespace corvelin {
namespace {

using namespace test_timeline;

// The fixed title, source and date make two records of the same revision and kind equal, which the
// expectations that build record(10) afresh rely on.
HistoryRecord record(std::int64_t revision, HistoryRecordKind kind = HistoryRecordKind::edit) {
  return HistoryRecord::create(revision, kind, "Step", "user", Date{0});
}

PlacedClip on_v1(Clip clip) { return PlacedClip{std::move(clip), "trk_v1", "V1 Main"}; }

TimelineClips clips_of(std::vector<Clip> clips) {
  TimelineClips out;
  for (Clip& c : clips) {
    // The id is copied first because the clip is moved away in the next call.
    const std::string id = c.id;
    out.set(id, on_v1(std::move(c)));
  }
  return out;
}

TEST(HistoryChain, UndoesEachRecordOnTheClipsGoingBack) {
  // Revision 8: a 0-4, b 4-6. Step 9 moved b 2 s later and trimmed a; step 10 added c and removed b.
  const TimelineClips at8 = clips_of({media_clip("a", 0, 4), media_clip("b", 4, 2)});
  const TimelineClips at9 = clips_of({media_clip("a", 0, 3), media_clip("b", 6, 2)});
  const TimelineClips at10 = clips_of({media_clip("a", 0, 3), media_clip("c", 10, 1)});

  // The ids "gone" and "never_there" have no clip when their record is undone, and must be passed
  // over without making one.
  HistoryRecord nine = record(9);
  nine.shifted = std::map<std::string, Time>{{"b", sec(2)}, {"gone", sec(5)}};
  nine.before = std::vector<PlacedClip>{on_v1(media_clip("a", 0, 4))};
  HistoryRecord ten = record(10);
  ten.added = std::vector<std::string>{"c", "never_there"};
  ten.before = std::vector<PlacedClip>{on_v1(media_clip("b", 6, 2))};

  // Undoing step 10 takes out c and puts b back at 6; undoing step 9 moves b from 6 to 4 and
  // restores the length of a to 4. The walk ends there, so the record of revision 7 is not used.
  const auto walked = HistoryChain::walk({record(7), nine, ten}, at10, 10, 8);
  ASSERT_TRUE(walked.has_value());
  EXPECT_EQ(walked->records, (std::vector<HistoryRecord>{nine, ten}));
  EXPECT_EQ(walked->clips, (std::vector<TimelineClips>{at8, at9, at10}));

  // With the target at the current revision nothing is undone, and the one entry is the current
  // clips.
  const auto still = HistoryChain::walk({record(7), nine, ten}, at10, 10, 10);
  ASSERT_TRUE(still.has_value());
  EXPECT_TRUE(still->records.empty());
  EXPECT_EQ(still->clips, (std::vector<TimelineClips>{at10}));
}

TEST(HistoryChain, StepsOverWhatDoesNotFollowTheProject) {
  // Two records of revision 9 (the newer one counts) and records left above the current revision.
  HistoryRecord old_nine = record(9);
  // Were this older record undone, "a" would be taken out, and the last expectation of the test
  // would fail.
  old_nine.added = std::vector<std::string>{"a"};
  HistoryRecord new_nine = record(9, HistoryRecordKind::undo);
  const std::vector<HistoryRecord> records = {record(8), old_nine, new_nine, record(12), record(10), record(11)};
  const TimelineClips now = clips_of({media_clip("a", 0, 4)});
  const auto walked = HistoryChain::walk(records, now, 10, 8);
  ASSERT_TRUE(walked.has_value());
  EXPECT_EQ(walked->records, (std::vector<HistoryRecord>{new_nine, record(10)}));
  EXPECT_EQ(walked->clips.front(), now);
}

TEST(HistoryChain, FailsForANewerRevisionOrABrokenChain) {
  using Error = HistoryChainError;
  const auto opened = [](std::int64_t r) { return record(r, HistoryRecordKind::opened); };
  // Each failure names the revision that was wanted when the search ended. In the second case 10
  // and 9 are undone, then the opened record stops the search for 8, although a record of 8 lies
  // before it.
  const struct {
    std::string name;
    std::vector<HistoryRecord> records;
    std::int64_t target;
    Error error;
  } cases[] = {
      {"newer than the project",
       {record(10)},
       12,
       Error{Error::Edit{EditError::invalid("Revision 12 is newer than the project, which is at revision 10.")}}},
      {"opened line in the way", {record(8), opened(8), record(9), record(10)}, 5, Error{Error::NotRecorded{8}}},
      {"opened line at the top", {record(9), record(10), opened(10)}, 9, Error{Error::NotRecorded{10}}},
      {"a revision missing", {record(8), record(10)}, 7, Error{Error::NotRecorded{9}}},
      {"no records", {}, 9, Error{Error::NotRecorded{10}}},
      {"the log begins later", {record(9), record(10)}, 7, Error{Error::NotRecorded{8}}},
  };
  for (const auto& c : cases) {
    // Empty clips are enough here, since these failures depend on the records and the revision
    // numbers alone.
    const auto walked = HistoryChain::walk(c.records, TimelineClips{}, 10, c.target);
    ASSERT_FALSE(walked.has_value()) << c.name;
    EXPECT_EQ(walked.error(), c.error) << c.name;
  }
}

}  // namespace
}  // namespace corvelin
