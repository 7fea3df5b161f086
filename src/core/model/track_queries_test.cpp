/*
 * Pins down the boundaries of the track queries with clips placed to the tick. Tables of ranges
 * are run against small fixed tracks, covering the tolerance at a cut, ranges that only touch a
 * clip and ranges of zero length. The last test covers lookup by identifier and the end of a
 * track.
 */
#include "core/model/track_queries.h"

#include <gtest/gtest.h>

namespace corvelin {
namespace {

constexpr std::int64_t kSecond = Time::per_second;

Clip clip(const char* id, std::int64_t start, std::int64_t duration) {
  // The identifier is set after creation so that the tests can name the clip in skip sets and
  // expected results.
  Clip c = Clip::create(ClipContent::adjustment(), Time{start}, Time{duration});
  c.id = id;
  return c;
}

// Takes an end rather than a duration, so the tables can be read as stretches of the timeline; 5 s
// to 25 s becomes a start of 5 s and a duration of 20 s.
TimeRange range(std::int64_t start, std::int64_t end) { return TimeRange{Time{start}, Time{end - start}}; }

TEST(TrackQueries, IsFreeIgnoresOnlyShortEdgeOverlaps) {
  Track track;
  track.clips = {clip("c", 10 * kSecond, 10 * kSecond)};  // 10 s to 20 s
  struct Case {
    const char* name;
    TimeRange range;
    bool free;
  };
  // A millisecond is 705,600 flicks, so 705,599 is the longest edge overlap ignored and one more
  // blocks the range. The last row overlaps by a single flick but shares the clip's start, so the
  // tolerance does not apply.
  const Case cases[] = {
      {"end edge overlapped by 705,599 flicks", range(20 * kSecond - 705'599, 25 * kSecond), true},
      {"end edge overlapped by 705,600 flicks", range(20 * kSecond - 705'600, 25 * kSecond), false},
      {"start edge overlapped by 705,599 flicks", range(5 * kSecond, 10 * kSecond + 705'599), true},
      {"start edge overlapped by 705,600 flicks", range(5 * kSecond, 10 * kSecond + 705'600), false},
      {"touching after", range(20 * kSecond, 25 * kSecond), true},
      {"touching before", range(5 * kSecond, 10 * kSecond), true},
      {"inside the clip", range(12 * kSecond, 13 * kSecond), false},
      {"covering the clip", range(5 * kSecond, 25 * kSecond), false},
      {"equal to the clip", range(10 * kSecond, 20 * kSecond), false},
      {"a sliver at the clip's start, sharing its start", range(10 * kSecond, 10 * kSecond + 1), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(track_is_free(track, c.range, {}), c.free) << c.name;
    // The clip is the only one on the track, so skipping it must free the range in each row,
    // including those where it blocks.
    EXPECT_TRUE(track_is_free(track, c.range, {"c"})) << c.name;
  }

  // A clip inside the range blocks it however short; an empty track is always free.
  Track tiny;
  tiny.clips = {clip("t", 12 * kSecond, 1)};
  EXPECT_FALSE(track_is_free(tiny, range(5 * kSecond, 25 * kSecond), {}));
  EXPECT_TRUE(track_is_free(Track{}, range(0, 100 * kSecond), {}));
  // Only the named clips are skipped.
  Track two;
  // The clips run from 0 to 10 s and from 5 to 15 s, so 6 to 7 s lies inside both and skipping one
  // still leaves the other.
  two.clips = {clip("a", 0, 10 * kSecond), clip("b", 5 * kSecond, 10 * kSecond)};
  EXPECT_FALSE(track_is_free(two, range(6 * kSecond, 7 * kSecond), {"a"}));
  EXPECT_TRUE(track_is_free(two, range(6 * kSecond, 7 * kSecond), {"a", "b"}));
}

TEST(TrackQueries, ClipsIntersectingLeaveOutTouchingClips) {
  Track track;
  track.clips = {clip("a", 10 * kSecond, 10 * kSecond), clip("b", 20 * kSecond, 5 * kSecond),
                 clip("c", 25 * kSecond, 5 * kSecond)};
  struct Case {
    const char* name;
    TimeRange range;
    std::vector<std::string> ids;
  };
  // At 20 s the first clip has just ended and the second just starts, so a zero-length range there
  // meets neither; at 15 s it lies strictly inside the first clip.
  const Case cases[] = {
      {"20 s to 25 s", range(20 * kSecond, 25 * kSecond), {"b"}},
      {"zero length at 15 s", range(15 * kSecond, 15 * kSecond), {"a"}},
      {"zero length at a cut", range(20 * kSecond, 20 * kSecond), {}},
      {"across two cuts", range(19 * kSecond, 26 * kSecond), {"a", "b", "c"}},
      {"before everything", range(0, 10 * kSecond), {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> ids;
    for (const Clip* found : track_clips_intersecting(track, c.range)) ids.push_back(found->id);
    EXPECT_EQ(ids, c.ids) << c.name;
  }
}

TEST(TrackQueries, IndexOfClipAndEnd) {
  Track track;
  EXPECT_EQ(track_end(track), Time{});
  // The identifier "a" appears twice to show that the first match wins, and the final clip is one
  // flick long so that the end is exact.
  track.clips = {clip("a", 0, 12 * kSecond), clip("b", 3 * kSecond, 6 * kSecond), clip("a", 20 * kSecond, 1)};
  EXPECT_EQ(track_index_of_clip(track, "a"), 0u);
  EXPECT_EQ(track_index_of_clip(track, "b"), 1u);
  EXPECT_EQ(track_index_of_clip(track, "A"), std::nullopt);
  EXPECT_EQ(track_end(track), Time{20 * kSecond + 1});
  track.clips.pop_back();
  // Without the last clip the first one ends latest, at 12 s, although the second starts after it
  // and ends at 9 s.
  EXPECT_EQ(track_end(track), Time{12 * kSecond});
}

}  // namespace
}  // namespace corvelin
