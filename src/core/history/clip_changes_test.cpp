/*
 * Checks the clip comparison from its tolerance up to complete change lists. Small builders make
 * clips, either in raw time units for exact limits or in seconds for readable timelines, and the
 * tests compare the resulting records, phrases and order. The cut test runs one basic cut through
 * a table of variations, each aimed at one condition of the matching. The remaining tests cover
 * media names, extreme numbers and the JSON form.
 */
#include "core/history/clip_changes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "core/json/writer.h"

namespace corvelin {
namespace {

// Takes raw time units, so a test can sit one unit either side of the tolerance. The id and media
// are fixed, which leaves the three times as the only difference between two such clips.
Clip clip_at(std::int64_t start, std::int64_t duration, std::int64_t source_start) {
  Clip c = Clip::create(ClipContent::media("med_1"), Time{start}, Time{duration});
  c.id = "clip_a";
  c.sourceStart = Time{source_start};
  return c;
}

TEST(ClipChanges, SameAllowsOnlyPlaceNoiseBelowHalfAMillisecond) {
  constexpr std::int64_t s = Time::per_second;
  const Clip a = clip_at(s, 2 * s, 0);
  // 352,799 units is the largest difference still taken as noise and 352,800 is the first that
  // counts. Start, duration and source start are each measured on their own, so the second case
  // passes although all three are off at once.
  const struct {
    Clip b;
    bool same;
  } cases[] = {
      {clip_at(s, 2 * s, 0), true},
      {clip_at(s + 352'799, 2 * s - 352'799, 352'799), true},
      {clip_at(s - 352'799, 2 * s, 0), true},
      {clip_at(s + 352'800, 2 * s, 0), false},
      {clip_at(s, 2 * s + 352'800, 0), false},
      {clip_at(s, 2 * s, -352'800), false},
  };
  for (const auto& c : cases) EXPECT_EQ(clip_changes::same(a, c.b), c.same) << c.b.start.flicks;

  // The start is off by 10 units, so the exact comparison fails first and the speed difference has
  // to be caught after the times have been evened out.
  Clip slower = clip_at(s + 10, 2 * s, 0);
  slower.speed = 0.5;
  EXPECT_FALSE(clip_changes::same(a, slower));
}

TEST(ClipChanges, MediaNamesUseFullPathsOnlyForRepeatedFileNames) {
  auto item = [](std::string id, std::string path) {
    MediaItem m;
    m.id = std::move(id);
    m.path = std::move(path);
    return m;
  };
  Project first;
  // The first two share a file name and so need full paths. The others cover a trailing slash, a
  // path of slashes only, an empty path and a path without a folder.
  first.media = {item("med_1", "/a/take.mov"),
                 item("med_2", "/b/take.mov"),
                 item("med_3", "/clips/"),
                 item("med_4", "//"),
                 item("med_5", ""),
                 item("med_6", "plain.wav")};
  Project second;
  // med_1 already has a name from the first project and keeps it. med_7 gets the short name
  // although the first project has two files called take.mov, because repeats are counted within
  // one project.
  second.media = {item("med_1", "/elsewhere/other.mov"), item("med_7", "/c/take.mov")};
  const auto names = clip_changes::media_names({&first, &second});
  const std::map<std::string, std::string> expected = {
      {"med_1", "/a/take.mov"}, {"med_2", "/b/take.mov"}, {"med_3", "clips"}, {"med_4", "/"}, {"med_5", ""},
      {"med_6", "plain.wav"},   {"med_7", "take.mov"}};
  EXPECT_EQ(names, expected);
}

constexpr std::int64_t kClipSecond = Time::per_second;

// A media clip placed on a track; times in seconds.
PlacedClip placed(std::string id, std::string track_id, std::string label, double start, double length,
                  double source_start = 0, std::string media = "med_1") {
  // Unlike clip_at, this builder goes through seconds, so tests that need exact limits adjust the
  // flicks afterwards.
  Clip c = Clip::create(ClipContent::media(std::move(media)), Time::from_seconds(start), Time::from_seconds(length));
  c.id = std::move(id);
  c.sourceStart = Time::from_seconds(source_start);
  return PlacedClip{c, std::move(track_id), std::move(label)};
}

PlacedClip on_v1(std::string id, double start, double length, double source_start = 0) {
  return placed(std::move(id), "trk_v1", "V1 Main", start, length, source_start);
}

TimelineClips clips_timeline(std::vector<PlacedClip> clips) {
  TimelineClips out;
  for (PlacedClip& p : clips) {
    // The id is copied first because the clip that holds it is moved from in the next call.
    const std::string id = p.clip.id;
    out.set(id, std::move(p));
  }
  return out;
}

// Reduces each change to its id and kind, so one comparison checks both which changes were found
// and their order.
std::vector<std::string> summary(const std::vector<ClipChange>& changes) {
  std::vector<std::string> out;
  for (const ClipChange& c : changes) out.push_back(c.id + " " + std::string(word_of(c.kind)));
  return out;
}

TEST(ClipChangesBetween, NoiseIsNoChange) {
  const TimelineClips before = clips_timeline({on_v1("clip_a", 0, 5), on_v1("clip_b", 5, 5)});
  EXPECT_TRUE(clip_changes::between(before, before, {}).empty());
  PlacedClip nudged = on_v1("clip_a", 0, 5);
  // Only the start is nudged; the end follows by the same 352,799 units, so both edges stay within
  // the tolerance.
  nudged.clip.start.flicks += 352'799;
  EXPECT_TRUE(clip_changes::between(before, clips_timeline({nudged, on_v1("clip_b", 5, 5)}), {}).empty());
  EXPECT_TRUE(clip_changes::between(TimelineClips(), TimelineClips(), {}).empty());
}

TEST(ClipChangesBetween, KindsAndWhereClipsWere) {
  const TimelineClips before =
      clips_timeline({on_v1("clip_a", 0, 5), on_v1("clip_b", 10, 2), on_v1("clip_c", 20, 4), on_v1("clip_d", 30, 2)});
  const TimelineClips after = clips_timeline({
      on_v1("clip_a", 1, 5),                           // moved one second along its track
      placed("clip_b", "trk_v2", "V2 B-roll", 10, 2),  // moved to another track, same place
      on_v1("clip_c", 20, 4, 0.75),                    // slipped: changed, but in place
      on_v1("clip_e", 30, 2),                          // clip_d deleted, a new one at its place
  });
  const std::map<std::string, std::string> names = {{"med_1", "take.mov"}};
  const auto changes = clip_changes::between(before, after, names);
  // The starts are 1, 10, 20, 30 and 30 s. clip_d and clip_e tie on start and track, so the id
  // puts the removed clip first.
  ASSERT_EQ(summary(changes), (std::vector<std::string>{"clip_a changed", "clip_b changed", "clip_c changed",
                                                        "clip_d removed", "clip_e added"}));

  const ClipChange& moved = changes[0];
  EXPECT_EQ(moved.start, Time{kClipSecond});
  EXPECT_EQ(moved.end, Time{6 * kClipSecond});
  EXPECT_EQ(moved.content, "take.mov");
  // The old place is 0 s to 5 s against 1 s to 6 s now. The track stayed the same, so wasTrack is
  // unset, and the plain move is what fills shift.
  EXPECT_EQ(moved.wasStart, Time{0});
  EXPECT_EQ(moved.wasEnd, Time{5 * kClipSecond});
  EXPECT_EQ(moved.wasTrack, std::nullopt);
  EXPECT_EQ(moved.details, std::vector<std::string>{"moved +1.000s"});
  EXPECT_EQ(moved.shift, Time{kClipSecond});
  EXPECT_EQ(moved.before, before.get("clip_a")->clip);
  EXPECT_EQ(moved.after, after.get("clip_a")->clip);

  const ClipChange& retracked = changes[1];
  EXPECT_EQ(retracked.track, "V2 B-roll");
  EXPECT_EQ(retracked.trackID, "trk_v2");
  EXPECT_EQ(retracked.wasTrack, "V1 Main");
  // The clip is at 10 s to 12 s before and after, yet its old place is recorded because the track
  // changed.
  EXPECT_EQ(retracked.wasStart, Time{10 * kClipSecond});
  EXPECT_EQ(retracked.wasEnd, Time{12 * kClipSecond});
  EXPECT_EQ(retracked.details, std::vector<std::string>{"track V1 Main -> V2 B-roll"});
  EXPECT_EQ(retracked.shift, std::nullopt);

  const ClipChange& slipped = changes[2];
  // Only the source start moved, by 0.75 s. Both edges on the timeline are where they were, so no
  // old place is recorded.
  EXPECT_EQ(slipped.wasStart, std::nullopt);
  EXPECT_EQ(slipped.wasEnd, std::nullopt);
  EXPECT_EQ(slipped.details, std::vector<std::string>{"slipped +0.750s"});

  const ClipChange& removed = changes[3];
  // A removed clip has no later state, so its track and start come from the earlier revision.
  EXPECT_EQ(removed.track, "V1 Main");
  EXPECT_EQ(removed.start, Time{30 * kClipSecond});
  EXPECT_TRUE(removed.before.has_value());
  EXPECT_FALSE(removed.after.has_value());
  EXPECT_TRUE(removed.details.empty());

  // clip_e fills exactly the place clip_d left, but clips are matched by id, so this is a removal
  // and an addition, not a change. Its details stay empty because no shortened clip on the track
  // could be its head.
  const ClipChange& added = changes[4];
  EXPECT_FALSE(added.before.has_value());
  EXPECT_EQ(added.after, after.get("clip_e")->clip);
  EXPECT_TRUE(added.details.empty());
  EXPECT_FALSE(added.shift.has_value());
}

TEST(ClipChangesBetween, PiecesOfACut) {
  // clip_a plays 0 s to 10 s of its source; a cut at 4 s leaves it 4 s long and adds the rest.
  const TimelineClips before =
      clips_timeline({on_v1("clip_a", 0, 10), placed("clip_o", "trk_v1", "V1 Main", 50, 2, 0, "med_2")});
  using Edit = std::function<void(PlacedClip&)>;
  // Each edit starts from the same correct rest and is_rest says whether it should still be
  // recognised. clip_o is equal in both timelines and so adds no change of its own.
  const struct {
    const char* what;
    Edit rest;
    bool is_rest;
  } cases[] = {
      {"a plain cut", [](PlacedClip&) {}, true},
      {"the rest moved later", [](PlacedClip& p) { p.clip.start += Time{kClipSecond}; }, true},
      {"the rest trimmed at its head",
       [](PlacedClip& p) {
         // Start, source start and length move together: the piece now plays source 5 s to 10 s,
         // which still ends where the old clip ended.
         p.clip.start += Time{kClipSecond};
         p.clip.sourceStart += Time{kClipSecond};
         p.clip.duration -= Time{kClipSecond};
       },
       true},
      {"the rest overlapping the first piece", [](PlacedClip& p) { p.clip.start.flicks -= 352'801; }, false},
      {"the rest at another speed",
       [](PlacedClip& p) {
         // 3 s at speed 2 plays 6 s of source, so the source still ends at 10 s and only the speed
         // comparison can reject this piece.
         p.clip.speed = 2;
         p.clip.duration = Time{3 * kClipSecond};
       },
       false},
      {"the rest replaying the first piece", [](PlacedClip& p) { p.clip.sourceStart -= Time{kClipSecond}; }, false},
      {"the rest playing past the source end", [](PlacedClip& p) { p.clip.duration += Time{kClipSecond}; }, false},
      {"the rest on another track",
       [](PlacedClip& p) {
         // Heads are looked up by track id and media id, so this piece finds no candidate at all,
         // just like the one with other media below.
         p.trackID = "trk_v2";
         p.track = "V2 B-roll";
       },
       false},
      {"the rest of other media", [](PlacedClip& p) { p.clip.content = ClipContent::media("med_2"); }, false},
  };
  for (const auto& c : cases) {
    // Built anew for each case, so edits do not add up: timeline 4 s to 10 s, source from 4 s.
    PlacedClip rest = on_v1("clip_r", 4, 6, 4);
    c.rest(rest);
    const auto changes = clip_changes::between(
        before, clips_timeline({on_v1("clip_a", 0, 4), rest, placed("clip_o", "trk_v1", "V1 Main", 50, 2, 0, "med_2")}),
        {});
    ASSERT_EQ(changes.size(), 2u) << c.what;
    // clip_a starts at 0 s and every variation of the rest starts near 4 s or later, so the head
    // comes first.
    const ClipChange& head = changes[0];
    const ClipChange& added = changes[1];
    ASSERT_EQ(head.id, "clip_a") << c.what;
    ASSERT_EQ(added.id, "clip_r") << c.what;
    if (c.is_rest) {
      EXPECT_EQ(head.details, std::vector<std::string>{"cut at 00:04.000, the rest is clip_r"}) << c.what;
      EXPECT_EQ(added.details, std::vector<std::string>{"the rest of clip_a after a cut"}) << c.what;
    } else {
      // Without a recognised rest the head keeps its ordinary phrase: its end went from 10 s to 4
      // s.
      EXPECT_EQ(head.details, std::vector<std::string>{"end -6.000s"}) << c.what;
      EXPECT_TRUE(added.details.empty()) << c.what;
    }
  }

  // Cut twice: both new pieces name the first one, whose end phrase names the first of them.
  const auto twice =
      clip_changes::between(before,
                            clips_timeline({on_v1("clip_a", 0, 4), on_v1("clip_r", 4, 3, 4), on_v1("clip_s", 7, 3, 7),
                                            placed("clip_o", "trk_v1", "V1 Main", 50, 2, 0, "med_2")}),
                            {});
  // clip_r covers 4 s to 7 s and clip_s 7 s to 10 s. Both start at or after the head's end and
  // stay within the old source range, so both match the same head, but its end phrase is rewritten
  // only once.
  ASSERT_EQ(twice.size(), 3u);
  EXPECT_EQ(twice[0].details, std::vector<std::string>{"cut at 00:04.000, the rest is clip_r"});
  EXPECT_EQ(twice[1].details, std::vector<std::string>{"the rest of clip_a after a cut"});
  EXPECT_EQ(twice[2].details, std::vector<std::string>{"the rest of clip_a after a cut"});
}

TEST(ClipChangesBetween, OrderByStartTrackAndId) {
  const TimelineClips after = clips_timeline({
      placed("clip_1", "trk_a1", "A1 Mic", 0, 1),
      placed("clip_2", "trk_v1", "V1 Main", 0, 1),
      placed("clip_3", "trk_v3", "V3 Top", 0, 1),
      placed("clip_4", "trk_x", "Loose", 0, 1),
      placed("clip_5", "trk_l1", "L1 Layout", 0, 1),
      placed("clip_0", "trk_v1", "V1 Main", 2, 1),
      placed("clip_9", "trk_v9", "V9 Late", -1, 1),
  });
  // Start outranks everything: clip_9 at -1 s leads and clip_0 at 2 s comes last despite the
  // lowest id. The five clips at 0 s run V3, V1, A1, L1 and then the label without a number.
  EXPECT_EQ(summary(clip_changes::between(TimelineClips(), after, {})),
            (std::vector<std::string>{"clip_9 added", "clip_3 added", "clip_2 added", "clip_1 added", "clip_5 added",
                                      "clip_4 added", "clip_0 added"}));
}

TEST(ClipChangesBetween, ExtremeValuesStillGiveText) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  PlacedClip was = on_v1("clip_a", 0, 1);
  // The least start plus the greatest duration gives an end of -1, which still fits in 64 bits.
  was.clip.start = Time{kMin};
  was.clip.duration = Time{kMax};
  was.clip.speed = std::nan("");
  PlacedClip now = was;
  // Start and duration are now both at the maximum, so their plain sum would lie outside the
  // 64-bit range.
  now.clip.start = Time{kMax};
  now.clip.sourceStart = Time{kMin};
  now.clip.speed = std::numeric_limits<double>::infinity();
  // This clip shares track and media with clip_a, but clip_a did not get shorter, so it is no
  // candidate head and the piece stays an ordinary addition.
  PlacedClip piece = on_v1("clip_b", 0, 1);
  piece.clip.start = Time{kMax};
  piece.clip.duration = Time{kMax};
  piece.clip.speed = -std::numeric_limits<double>::infinity();
  const auto changes = clip_changes::between(clips_timeline({was}), clips_timeline({now, piece}), {});
  // Both clips start at the maximum on the same track, which leaves the id to decide the order.
  ASSERT_EQ(summary(changes), (std::vector<std::string>{"clip_a changed", "clip_b added"}));
  const std::vector<std::string>& details = changes[0].details;
  // The search accepts the speed phrase at any position, as the changed start and source start can
  // add phrases of their own.
  EXPECT_NE(std::find(details.begin(), details.end(), "speed nan -> inf"), details.end());
}

TEST(ClipChange, JsonLeavesOutUnsetFieldsButKeepsDetails) {
  const PlacedClip placed{clip_at(Time::per_second, Time::per_second, 0), "trk_v1", "V1 Screen"};
  ClipChange added = ClipChange::of(ClipChangeKind::added, "clip_a", placed, "med_1");
  // Times are written in seconds, so a start of 1 and a length of 1 give an end of 2. The empty
  // details list is present while the unset optionals, before and after included, are absent.
  EXPECT_EQ(to_compact(to_json(added)), R"({"content":"med_1","details":[],"end":2,"id":"clip_a","kind":"added",)"
                                        R"("start":1,"track":"V1 Screen","trackID":"trk_v1"})");
  // Two optionals are set by hand while wasTrack stays unset, which shows that each one is left
  // out or written independently.
  added.wasStart = Time{0};
  added.shift = Time{Time::per_second};
  const Json j = to_json(added);
  EXPECT_NE(j.as_object()->find("wasStart"), nullptr);
  EXPECT_NE(j.as_object()->find("shift"), nullptr);
  EXPECT_EQ(j.as_object()->find("wasTrack"), nullptr);
}

}  // namespace
}  // namespace corvelin
