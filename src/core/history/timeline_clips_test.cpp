/*
 * Tests the collection of clips keyed by id, the track labels stored with the clips, and the JSON
 * form of a placed clip. A small project with two video tracks, two audio tracks and one look
 * track serves most tests, which put their own clips on it. The longest test holds `differing`,
 * which leaves out untouched tracks, against the full collections: `clip_changes::between` must
 * find the same changes in both.
 */
#include "core/history/timeline_clips.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <utility>

#include "core/history/clip_changes.h"
#include "core/history/track_labels.h"
#include "core/json/parse.h"
#include "core/json/testing/json_test_support.h"
#include "core/model/testing/test_timeline.h"

namespace corvelin {
namespace {

using namespace test_timeline;

// V1 Screen, V2 B-roll, A1 Mic, A2 b-roll (a second "B-roll" by name), L1 "" (empty name).
Project fixture() {
  Project p;
  // "B-roll" here and "b-roll" below differ only in case, which makes that name ambiguous for a
  // lookup that ignores case.
  p.videoTracks = {track_of("trk_v1", "Screen", TrackKind::video), track_of("trk_v2", "B-roll", TrackKind::video)};
  p.audioTracks = {track_of("trk_a1", "Mic", TrackKind::audio), track_of("trk_a2", "b-roll", TrackKind::audio)};
  p.lookTracks = {track_of("trk_l1", "", TrackKind::layout)};
  return p;
}

TEST(TrackLabels, LabelsEveryListFromOne) {
  const auto labels = TrackLabels::of(fixture());
  // A label is the list's letter, the position counted from one, a space and the name, so the
  // unnamed look track's label ends in a space.
  const std::map<std::string, std::string> expected = {{"trk_v1", "V1 Screen"},
                                                       {"trk_v2", "V2 B-roll"},
                                                       {"trk_a1", "A1 Mic"},
                                                       {"trk_a2", "A2 b-roll"},
                                                       {"trk_l1", "L1 "}};
  EXPECT_EQ(labels, expected);
}

// "b-roll" fits two tracks, so the name finds nothing rather than the first of them; "a2 b-roll"
// is a whole label and settles it. An empty query is no special case: it matches the one empty
// name.
TEST(TrackLabels, FindResolvesInRuleOrder) {
  const Project p = fixture();
  const struct {
    const char* query;
    const char* found;  // nullptr: no track
  } cases[] = {
      {"trk_a1", "trk_a1"},     // id
      {"screen", "trk_v1"},     // unique name, any case
      {"MIC", "trk_a1"},        //
      {"b-roll", nullptr},      // shared name, and no label is "b-roll"
      {"v2", "trk_v2"},         // label head, any case
      {"V2 B-ROLL", "trk_v2"},  // whole label
      {"a2 b-roll", "trk_a2"},  //
      {"L1", "trk_l1"},         //
      {"L1 ", "trk_l1"},        // label of an unnamed track
      {"V3", nullptr},          //
      {"", "trk_l1"},           // the one track with an empty name
  };
  for (const auto& c : cases) {
    const Track* t = TrackLabels::find(c.query, p);
    if (c.found == nullptr) {
      EXPECT_EQ(t, nullptr) << c.query;
    } else {
      // Must stop the test on null, because the next line reads through the pointer.
      ASSERT_NE(t, nullptr) << c.query;
      EXPECT_EQ(t->id, c.found) << c.query;
    }
  }
}

// The number of a video label is negated, so V3 (-3) sorts before V1 (-1) and "V-2" gives 2; other
// letters keep their number. The smallest 64-bit value has no positive counterpart, so negating it
// gives the largest instead. A label without a usable number falls into group 2 and sorts last.
TEST(TrackLabels, RankOrdersVideoFromTheTopThenOtherTracksByNumber) {
  const struct {
    const char* label;
    int group;
    std::int64_t number;
  } cases[] = {
      {"V3 Top", 0, -3},
      {"V1", 0, -1},
      {"V-2 odd", 0, 2},
      {"A1 Mic", 1, 1},
      {"L12 ", 1, 12},
      {"X+7 y", 1, 7},
      {"\xC3\x89"
       "2 accented",
       1, 2},  // the one leading character may take several bytes
      {"V-9223372036854775808", 0, std::numeric_limits<std::int64_t>::max()},
      {"V99999999999999999999", 2, 0},  // past 64 bits
      {"V", 2, 0},
      {"V+", 2, 0},
      {"VV2", 2, 0},
      {"V2.5", 2, 0},
      {"Main", 2, 0},
      {"", 2, 0},
      {" V1", 2, 0},
  };
  for (const auto& c : cases) {
    // Pairs compare by group first, then by number.
    EXPECT_EQ(track_label_rank(c.label), std::make_pair(c.group, c.number)) << c.label;
  }
}

TEST(TimelineClips, CollectsVideoAndAudioClipsWithLabels) {
  Project p = fixture();
  p.videoTracks[1].clips = {media_clip("clip_b", 0, 2, "med_1")};
  p.audioTracks[0].clips = {media_clip("clip_a", 1, 2, "med_1"),
                            media_clip("clip_b", 5, 1, "med_1")};  // a later duplicate id wins
  p.lookTracks[0].clips = {media_clip("clip_look", 0, 1, "med_1")};
  const TimelineClips clips = TimelineClips::from_project(p);
  // Four clips go in: the look track's is left out, and the two named "clip_b" share one entry.
  ASSERT_EQ(clips.size(), 2u);
  EXPECT_EQ(clips.get("clip_look"), nullptr);
  ASSERT_NE(clips.get("clip_b"), nullptr);
  // The track and the start below both belong to the later clip, so the entry was replaced whole
  // and not merged.
  EXPECT_EQ(clips.get("clip_b")->track, "A1 Mic");
  EXPECT_EQ(clips.get("clip_b")->clip.start.flicks, 5 * Time::per_second);
  // The order is by id: "clip_a" comes first although the project lists a "clip_b" before it.
  EXPECT_EQ(clips.clips().begin()->first, "clip_a");
}

TEST(TimelineClips, SetReplacesAndRemoves) {
  TimelineClips clips;
  clips.set("clip_x", PlacedClip{media_clip("clip_x", 0, 1, "med_1"), "trk_v1", "V1 Screen"});
  clips.set("clip_x", PlacedClip{media_clip("clip_x", 3, 1, "med_1"), "trk_v1", "V1 Screen"});
  ASSERT_NE(clips.get("clip_x"), nullptr);
  EXPECT_EQ(clips.get("clip_x")->clip.start.flicks, 3 * Time::per_second);
  // Removing an id that was never stored is allowed and changes nothing.
  clips.set("clip_missing", std::nullopt);
  clips.set("clip_x", std::nullopt);
  EXPECT_EQ(clips.size(), 0u);
}

TEST(TimelineClips, MatchesToleratesNoiseButNotATrackMove) {
  Project p = fixture();
  p.videoTracks[0].clips = {media_clip("clip_a", 0, 2, "med_1")};
  const TimelineClips base = TimelineClips::from_project(p);
  EXPECT_TRUE(TimelineClips().matches(TimelineClips()));
  EXPECT_TRUE(base.matches(base));

  Project noisy = p;
  // One flick below the tolerance of 352'800, so this is the largest shift that still counts as
  // the same place.
  noisy.videoTracks[0].clips[0].start.flicks += 352'799;
  EXPECT_TRUE(base.matches(TimelineClips::from_project(noisy)));

  Project moved = p;
  // The clip stays equal and only its track id changes, which must be enough to break the match.
  moved.videoTracks[1].clips = moved.videoTracks[0].clips;
  moved.videoTracks[0].clips.clear();
  EXPECT_FALSE(base.matches(TimelineClips::from_project(moved)));

  EXPECT_FALSE(base.matches(TimelineClips()));
}

// Leaving out the tracks an edit did not touch must not change what the comparison finds.
TEST(TimelineClips, DifferingFindsTheChangesOfTheWholeRevisions) {
  // Clips sit on three tracks and the second audio track stays empty, so an edit can touch one
  // track and leave others to be skipped.
  Project before = fixture();
  before.videoTracks[0].clips = {clip_of("c1", 0, 2), clip_of("c2", 2, 2)};
  before.videoTracks[1].clips = {clip_of("c3", 1, 1)};
  before.audioTracks[0].clips = {media_clip("c4", 0, 4)};
  const struct {
    const char* edit;
    std::function<void(Project&)> apply;
  } cases[] = {
      {"nothing", [](Project&) {}},
      {"clip moved along", [](Project& p) { p.videoTracks[0].clips[1].start = sec(3); }},
      {"clip to another track",
       [](Project& p) {
         // Copied before it is removed, so the clip's id still occurs once in the revision.
         p.videoTracks[1].clips.push_back(p.videoTracks[0].clips[1]);
         p.videoTracks[0].clips.pop_back();
       }},
      {"tracks reordered and one renamed",
       [](Project& p) {
         // Tracks are paired by id and not by position, so the swapped ones still count as
         // unchanged.
         std::swap(p.videoTracks[0], p.videoTracks[1]);
         p.audioTracks[0].name = "Voice";
       }},
      {"track removed", [](Project& p) { p.videoTracks.erase(p.videoTracks.begin()); }},
      {"same clips under a new track id", [](Project& p) { p.videoTracks[1].id = "trk_v9"; }},
      {"clip added and removed",
       [](Project& p) {
         // Fills a track that was empty and empties one that had a clip, so each revision has a
         // clip id the other lacks.
         p.audioTracks[1].clips = {media_clip("c5", 0, 1)};
         p.videoTracks[1].clips.clear();
       }},
      {"an id twice after", [](Project& p) { p.audioTracks[1].clips = {with_id(media_clip("x", 5, 1), "c1")}; }},
  };
  for (const auto& c : cases) {
    Project after = before;
    c.apply(after);
    // Each pair is compared both ways round, so an added clip is also tried as a removed one, and
    // the id that occurs twice appears in the later revision and then in the earlier.
    for (const auto& [from, to] : {std::pair<const Project*, const Project*>{&before, &after}, {&after, &before}}) {
      const auto [clips_from, clips_to] = TimelineClips::differing(*from, *to);
      // The right side takes both revisions whole and serves as the reference.
      EXPECT_EQ(clip_changes::between(clips_from, clips_to, {}),
                clip_changes::between(TimelineClips::from_project(*from), TimelineClips::from_project(*to), {}))
          << c.edit;
    }
  }
}

TEST(PlacedClip, Json) {
  const PlacedClip placed{media_clip("clip_a", 1, 2, "med_1"), "trk_v1", "V1 Screen"};
  const Json written = to_json(placed);
  auto back = from_json<PlacedClip>(written);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, placed);

  // Anything but an object is refused before a field is read.
  EXPECT_EQ(from_json<PlacedClip>(*parse("[]")).error().to_string(), "expected an object");
  Json missing = written;
  // Edits a copy of the valid JSON, so the missing `trackID` is the only thing wrong with it.
  Object o = *missing.as_object();
  o.erase("trackID");
  const std::string message = from_json<PlacedClip>(Json(o)).error().to_string();
  // Only the field's name is looked for, which leaves the wording of the message free to change.
  EXPECT_NE(message.find("trackID"), std::string::npos) << message;
}

}  // namespace
}  // namespace corvelin
