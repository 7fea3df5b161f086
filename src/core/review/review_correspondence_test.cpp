/*
 * Builds small old and new timelines by hand and checks which clips and transitions are taken to
 * correspond. Some join tests call ReviewDiffJoins directly, to see the joined copy of the old
 * track; the others go through ReviewDiffCorrespondence::create, which runs joins, splits,
 * re-created clips and transitions together. Most results are compared as short strings such as
 * "b>a", where the left id is the one being explained and the right one is the old id it belongs
 * to. An empty string means that no match may be made, and those cases matter as much as the
 * matches.
 */
#include "core/review/review_correspondence.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/model/testing/test_timeline.h"
#include "core/review/review_diff.h"
#include "core/review/review_joins.h"

namespace corvelin {
namespace {

using namespace test_timeline;

// Writes a map as "b>a, c>a" in the map's own order, so the expected strings must list the pairs
// in key order. An empty map gives "".
std::string pairs(const ReviewIdMap& map) {
  std::string out;
  for (const auto& [key, value] : map) out += (out.empty() ? "" : ", ") + key + ">" + value;
  return out;
}

// A Screen track (cut mode) of straight pieces a 0-2, b 2-4, c 4-6 and d 6-8 of one recording.
Project takes(RippleMode mode = RippleMode::cut) {
  return timeline({video(
      "v1", "Screen", mode,
      {straight_piece("a", 0, 2), straight_piece("b", 2, 2), straight_piece("c", 4, 2), straight_piece("d", 6, 2)})});
}

// Each case states both the id map and the old track after the joins. A case that absorbs b into a
// must also lengthen a from 0-2 to 0-4, since later steps compare against that longer clip.
TEST(ReviewDiffJoins, ReplaysJoinsOfVanishedThroughEdits) {
  const Project before = takes();
  struct Case {
    std::string name;
    std::vector<Clip> after;
    std::string joins;
    std::string joined;  // the clips of the joined old track
  };
  const std::vector<Case> cases = {
      {"b joined into a",
       {straight_piece("a", 0, 4), straight_piece("c", 4, 2), straight_piece("d", 6, 2)},
       "b>a",
       "a 0-4, c 4-6, d 6-8"},
      {"b and c joined into a", {straight_piece("a", 0, 6), straight_piece("d", 6, 2)}, "b>a, c>a", "a 0-6, d 6-8"},
      {"the whole take under a new id", {straight_piece("n", 0, 8)}, "b>a, c>a, d>a", "a 0-8"},
      // c's material is not played, so the run stops before it; d lives on and cannot be absorbed.
      {"b joined, c deleted", {straight_piece("a", 0, 4), straight_piece("d", 6, 2)}, "b>a", "a 0-4, c 4-6, d 6-8"},
      {"d joined into c, which keeps its id",
       {straight_piece("a", 0, 2), straight_piece("b", 2, 2), straight_piece("c", 4, 4)},
       "d>c",
       "a 0-2, b 2-4, c 4-8"},
  };
  // Only the clips of the new revision are replaced. The track keeps its id and mode, so the joins
  // found depend on the clips alone.
  for (const Case& c : cases) {
    Project after = before;
    after.videoTracks[0].clips = c.after;
    const ReviewDiffJoins joins =
        ReviewDiffJoins::create(before, after, review_diff::index(before), review_diff::index(after));
    EXPECT_EQ(pairs(joins.joins), c.joins) << c.name;
    // No joined project is made when nothing was joined, so the unchanged old revision stands in
    // for it.
    EXPECT_EQ(spans((joins.project ? *joins.project : before).videoTracks[0]), c.joined) << c.name;
  }
}

// Four conditions around the same cut between a and b: a locked track with a transition deleted
// along with the cut, a transition still present, material that jumps, and a track that is gone.
// Only the first gives a join.
TEST(ReviewDiffJoins, UnlocksTracksAndIgnoresDeletedTransitionsButNotKeptOnes) {
  Project before = takes();
  // The lock and the transition are both on the old track, where the join is replayed. Neither may
  // stop b from being absorbed by a.
  before.videoTracks[0].locked = true;
  before.videoTracks[0].transitions = {transition("tr_cut", "a", "b", 0.5)};
  Project after = before;
  after.videoTracks[0].clips = {straight_piece("a", 0, 4), straight_piece("c", 4, 2), straight_piece("d", 6, 2)};
  after.videoTracks[0].transitions.clear();
  EXPECT_EQ(pairs(ReviewDiffCorrespondence::create(before, after).joins), "b>a");

  // A transition the new revision still has stands on the cut, and the join is refused.
  after.videoTracks[0].transitions = before.videoTracks[0].transitions;
  EXPECT_EQ(pairs(ReviewDiffCorrespondence::create(before, after).joins), "");

  // Material that does not continue across the cut is not a through-edit.
  Project jump = takes();
  // Moving b's source to 10 s breaks the run of material between a and b. The new clip n then
  // plays that same material under a new id, and this must not be read as a join.
  jump.videoTracks[0].clips[1].sourceStart = sec(10);
  Project jumped = jump;
  jumped.videoTracks[0].clips = {straight_piece("a", 0, 2), at_source(straight_piece("n", 2, 2), 10),
                                 straight_piece("c", 4, 2), straight_piece("d", 6, 2)};
  EXPECT_EQ(pairs(ReviewDiffCorrespondence::create(jump, jumped).joins), "");

  // A track gone from the new revision takes no part.
  Project moved = before;
  // The clip a 0-8 covers all four takes and would absorb b, c and d on a matching track. Under
  // the id v9 the old track v1 has no counterpart, so no join is made.
  moved.videoTracks[0].id = "v9";
  moved.videoTracks[0].clips = {straight_piece("a", 0, 8)};
  EXPECT_EQ(pairs(ReviewDiffCorrespondence::create(before, moved).joins), "");
}

// A split piece must continue the old clip's material, not its place on the timeline. In "blade",
// a played 0-8 s of its source and now stops at 3 s, while b plays 3-8 s, so b is a piece of a,
// even when it is moved to start at 9 s. With an old clip of only 4 s, the same b runs past the
// end at 4 s and is refused.
TEST(ReviewDiffCorrespondence, FindsSplitPieces) {
  struct Case {
    std::string name;
    std::vector<Clip> before;
    std::vector<Clip> after;
    std::string splits;
  };
  // Takes the clip by value, so the caller's clip is untouched. It works on text clips only:
  // std::get throws for other content.
  const auto animated = [](Clip c, std::optional<std::string> in, std::optional<std::string> out) {
    auto& text = std::get<TextContent>(c.content.value);
    text.animationIn = in;
    text.animationOut = out;
    return c;
  };
  const std::vector<Case> cases = {
      {"blade", {media_clip("a", 0, 8)}, {media_clip("a", 0, 3), at_source(media_clip("b", 3, 5), 3)}, "b>a"},
      {"blade, tail moved later",
       {media_clip("a", 0, 8)},
       {media_clip("a", 0, 3), at_source(media_clip("b", 9, 5), 3)},
       "b>a"},
      {"a new clip before the surviving part",
       {media_clip("a", 4, 4)},
       {at_source(media_clip("b", 0, 2), 6), at_source(media_clip("a", 4, 2), 0)},
       ""},
      {"material past the old clip's end",
       {media_clip("a", 0, 4)},
       {media_clip("a", 0, 3), at_source(media_clip("b", 3, 5), 3)},
       ""},
      {"other media",
       {media_clip("a", 0, 8)},
       {media_clip("a", 0, 3), at_source(media_clip("b", 3, 5, "med_b"), 3)},
       ""},
      {"freeze frame, same frame",
       {frozen(at_source(media_clip("f", 0, 4), 2))},
       {frozen(at_source(media_clip("f", 0, 2), 2)), frozen(at_source(media_clip("g", 2, 2), 2))},
       "g>f"},
      {"freeze frame, another frame",
       {frozen(at_source(media_clip("f", 0, 4), 2))},
       {frozen(at_source(media_clip("f", 0, 2), 2)), frozen(at_source(media_clip("g", 2, 2), 3))},
       ""},
      {"title pieces animating differently",
       {text_clip("t", 0, 4)},
       {animated(text_clip("t", 0, 2), "fade", std::nullopt),
        animated(at_source(text_clip("u", 2, 2), 2), std::nullopt, "slide")},
       "u>t"},
  };
  for (const Case& c : cases) {
    // A follow track keeps the cases clear of the rules for cut-mode tracks.
    const Project before = timeline({video("v1", "B-roll", RippleMode::follow, c.before)});
    Project after = before;
    after.videoTracks[0].clips = c.after;
    const ReviewDiffCorrespondence correspondence = ReviewDiffCorrespondence::create(before, after);
    EXPECT_EQ(pairs(correspondence.splits), c.splits) << c.name;
    // The splits and pieces maps must mirror each other. The size is asserted first because
    // reading element 0 of an empty list would be undefined.
    for (const auto& [piece, old_id] : correspondence.splits) {
      ASSERT_EQ(correspondence.pieces.at(old_id).size(), 1u) << c.name;
      EXPECT_EQ(correspondence.pieces.at(old_id)[0]->id, piece) << c.name;
    }
    // A piece is explained once: it must not also count as an old clip made again.
    EXPECT_EQ(pairs(correspondence.recreated), "") << c.name;
  }
}

// A new id counts as the old clip made again only if it sits where the old one was, and one old
// clip is given to at most one new clip.
TEST(ReviewDiffCorrespondence, MatchesRecreatedClipsOnce) {
  const Project before =
      timeline({video("v1", "Screen", RippleMode::cut, {media_clip("a", 0, 4), at_source(media_clip("b", 4, 4), 4)})});
  Project after = before;
  // Only the id changes from b to c. As the clip counts as re-created, its material does not show
  // up among the take cuts either.
  after.videoTracks[0].clips[1].id = "c";
  ReviewDiffCorrespondence c = ReviewDiffCorrespondence::create(before, after);
  EXPECT_EQ(pairs(c.recreated), "c>b");
  EXPECT_TRUE(c.take_cuts.empty());

  // Placed elsewhere, it is not the same clip: b's material is cut from the take.
  after.videoTracks[0].clips[1].start = sec(5);
  // Assigning the fresh result moves it into c, since the type cannot be copied.
  c = ReviewDiffCorrespondence::create(before, after);
  EXPECT_EQ(pairs(c.recreated), "");
  ASSERT_EQ(c.take_cuts.size(), 1u);
  EXPECT_EQ(c.take_cuts[0].clip, "b");

  // Two fresh clips fit one gone clip: the earlier start, then the smaller id, takes it.
  const Project single = timeline({video("v2", "B-roll", RippleMode::follow, {media_clip("g", 2, 2)})});
  Project doubled = single;
  doubled.videoTracks[0].clips = {media_clip("y", 2, 2), media_clip("x", 2, 2)};
  EXPECT_EQ(pairs(ReviewDiffCorrespondence::create(single, doubled).recreated), "x>g");
  // y now starts 1 ms late and x 1.5 ms late. The earlier start decides before the id, so y wins
  // although x is the smaller id.
  doubled.videoTracks[0].clips[0].start = sec(2.001);
  doubled.videoTracks[0].clips[1].start = sec(2.0015);
  EXPECT_EQ(pairs(ReviewDiffCorrespondence::create(single, doubled).recreated), "y>g");
}

TEST(ReviewDiffCorrespondence, MatchesReaddedTransitions) {
  Project before =
      timeline({video("v1", "B-roll", RippleMode::follow, {media_clip("a", 0, 4), media_clip("b", 4, 4)})});
  // The second transition names clips that exist on no track. Its twin tr_lost2 is the same apart
  // from the id, yet it must not be paired.
  before.videoTracks[0].transitions = {transition("tr_old", "a", "b", 1), transition("tr_lost", "zz", "yy", 1)};
  Project after = before;
  after.videoTracks[0].transitions = {transition("tr_new", "a", "b", 1), transition("tr_lost2", "zz", "yy", 1)};
  EXPECT_EQ(pairs(ReviewDiffCorrespondence::create(before, after).transition_renames), "tr_new>tr_old");

  // Half the duration makes it a different transition. So does the next variant, which has no
  // outgoing clip and points left.
  after.videoTracks[0].transitions[0].duration = sec(0.5);
  EXPECT_EQ(pairs(ReviewDiffCorrespondence::create(before, after).transition_renames), "");
  after.videoTracks[0].transitions[0] = transition("tr_new", std::nullopt, "b", 1);
  after.videoTracks[0].transitions[0].direction = Direction::left;
  EXPECT_EQ(pairs(ReviewDiffCorrespondence::create(before, after).transition_renames), "");
}

// The old b played 2-4 s. After the edit a plays up to 3 s and n from 3 to 4 s, so each carries a
// part of b.
TEST(ReviewDiffCorrespondence, CarriersPlayMaterialOfJoinedAwayClips) {
  const Project before = takes();
  Project after = before;
  // b joined into a, and then the joined clip cut again at 3 s under a new id.
  after.videoTracks[0].clips = {straight_piece("a", 0, 3), straight_piece("n", 3, 1), straight_piece("c", 4, 2),
                                straight_piece("d", 6, 2)};
  const ReviewDiffCorrespondence c = ReviewDiffCorrespondence::create(before, after);
  EXPECT_EQ(pairs(c.joins), "b>a");
  // The split is found against the joined clip a 0-4. The old a alone ended at 2 s, so n at 3 s
  // could not have been a later piece of it.
  EXPECT_EQ(pairs(c.splits), "n>a");
  std::string carriers;
  for (const auto& [carrier, joined] : c.carriers) carriers += carrier + ">" + joined + " ";
  EXPECT_EQ(carriers, "a>b n>b ");
  // Two equal revisions join nothing, so there is nothing to carry.
  EXPECT_TRUE(ReviewDiffCorrespondence::create(before, before).carriers.empty());
}

}  // namespace
}  // namespace corvelin
