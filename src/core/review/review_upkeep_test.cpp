/*
 * Runs prune, follow and mark_watched on small hand-built logs and checks how each keeps a log in
 * step with its project. The tests share one constant timeline; where another state is needed, a
 * copy is edited and passed as the current or later project. The checks look at the returned flag
 * as well as at what is left in the entries, since the flag is how a caller learns that the log
 * changed.
 */
#include "core/review/review_upkeep.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/model/testing/test_timeline.h"
#include "core/review/review_fingerprint.h"

namespace corvelin {
namespace {

using namespace test_timeline;

// Clips lie at 0-4 s, 4-8 s, 10-13 s and 20-20.8 s. The last is shorter than twice the default
// half-second tolerance, which the watch test needs for its middle rule.
const Project& base() {
  static const Project p = timeline(
      {video("v1", "Screen", RippleMode::cut,
             {media_clip("a", 0, 4), media_clip("b", 4, 4), media_clip("c", 10, 3), media_clip("d", 20, 0.8)})});
  return p;
}

ReviewRemoval removal_at(double time, std::vector<std::string> from) {
  ReviewRemoval r;
  r.trackID = "v1";
  r.time = sec(time);
  r.from = std::move(from);
  return r;
}

TEST(ReviewUpkeepPrune, DropsWhatWentBackAndWhatIsGone) {
  const ReviewFingerprintObjects now = ReviewFingerprintObjects::create(base());
  Project edited = base();
  edited.videoTracks[0].clips[1].enabled = false;
  const ReviewFingerprintObjects then = ReviewFingerprintObjects::create(edited);

  ReviewEntry entry;
  entry.revision = 2;
  entry.changed = {"b"};
  entry.transitions = {"tr_gone"};
  entry.removals = {removal_at(9, {}), removal_at(8, {"a"})};
  // Here b is named by changed and a by the second removal, so their values are kept; tr_gone
  // loses its only mention with the transition, and zz is named nowhere.
  entry.before = {{"b", *now.fingerprint("b")}, {"a", *now.fingerprint("a")}, {"tr_gone", "x"}, {"zz", "y"}};
  ReviewLog log;
  log.entries = {entry};

  // Without reverted: b stays although it is back; the gone transition and the unnamed before values go.
  ReviewLog kept = log;
  EXPECT_TRUE(review_upkeep::prune(kept, base(), false));
  ASSERT_EQ(kept.entries.size(), 1u);
  EXPECT_EQ(space_joined(kept.entries[0].changed), "b");
  EXPECT_TRUE(kept.entries[0].transitions.empty());
  EXPECT_EQ(kept.entries[0].removals.size(), 2u);
  EXPECT_EQ(kept.entries[0].before.size(), 2u);
  EXPECT_FALSE(review_upkeep::prune(kept, base(), false));

  // With reverted: b and the removal of a are back; the removal naming nothing stays.
  ReviewLog undone = log;
  EXPECT_TRUE(review_upkeep::prune(undone, base(), true));
  ASSERT_EQ(undone.entries.size(), 1u);
  EXPECT_TRUE(undone.entries[0].changed.empty());
  ASSERT_EQ(undone.entries[0].removals.size(), 1u);
  EXPECT_TRUE(undone.entries[0].removals[0].from.empty());
  EXPECT_TRUE(undone.entries[0].before.empty());

  // Against the edited project nothing is back.
  ReviewLog still = log;
  // The stored value of b was taken while the clip was enabled, so it differs from this project's
  // and the reference survives even with reverted set.
  review_upkeep::prune(still, edited, true);
  EXPECT_EQ(space_joined(still.entries[0].changed), "b");
  (void)then;

  // An entry that only added a clip since deleted: away, empty, deleted; added is never shortened.
  ReviewLog added;
  added.entries.emplace_back().added = {"gone", "a"};
  EXPECT_TRUE(review_upkeep::prune(added, base(), false));
  EXPECT_EQ(space_joined(added.entries[0].added), "gone a");
  EXPECT_EQ(space_joined(added.entries[0].away), "gone");
  added.entries[0].added = {"gone"};
  EXPECT_TRUE(review_upkeep::prune(added, base(), false));
  EXPECT_TRUE(added.entries.empty());
  EXPECT_FALSE(review_upkeep::prune(added, base(), false));
}

TEST(ReviewUpkeepFollow, CarriesReferencesToPiecesAndRepinsRemovals) {
  ReviewLog log;
  log.entries.emplace_back().changed = {"b"};
  log.entries.emplace_back().added = {"b"};
  Project split = base();
  split.videoTracks[0].clips[1].duration = sec(2);
  // The old b covered 4-8 s; now it ends at 6 s and b2 plays on from 2 s into the source, which
  // makes b2 a piece of b.
  Clip tail = at_source(media_clip("b2", 6, 2), 2);
  split.videoTracks[0].clips.insert(split.videoTracks[0].clips.begin() + 2, tail);

  ReviewLog followed = log;
  EXPECT_TRUE(review_upkeep::follow(followed, base(), split, false));
  EXPECT_EQ(space_joined(followed.entries[0].changed), "b b2");
  EXPECT_EQ(space_joined(followed.entries[1].added), "b b2");
  ReviewLog undone = log;
  EXPECT_FALSE(review_upkeep::follow(undone, base(), split, true));
  EXPECT_EQ(undone, log);
  // Nothing referenced vanished, nothing new, every anchor there: nothing to do.
  EXPECT_FALSE(review_upkeep::follow(followed, split, split, false));

  // A removal pinned to a clip a later edit deleted moves with the time map: b rippled 3 s later.
  ReviewLog pinned;
  // The stored time is 0, but the anchor puts the removal at 5 s, where gone starts. That point
  // lies within b, which moves from 4 s to 7 s, so the result is 5 + 3 = 8 s; mapping the stored 0
  // would give 0, since a does not move.
  ReviewRemoval r = removal_at(0, {"x"});
  r.anchorClipID = "gone";
  r.anchorEdge = ClipEdge::start;
  r.offset = Time{};
  pinned.entries.emplace_back().removals = {r};
  Project with_gone = base();
  with_gone.videoTracks[0].clips.insert(with_gone.videoTracks[0].clips.begin() + 1, media_clip("gone", 5, 0));
  Project later = base();
  for (Clip& clip : later.videoTracks[0].clips)
    if (clip.id != "a") clip.start += sec(3);
  EXPECT_TRUE(review_upkeep::follow(pinned, with_gone, later, false));
  const ReviewRemoval& moved = pinned.entries[0].removals[0];
  EXPECT_EQ(seconds_of(moved.time), "8");
  // In the later project c starts at 13 s, and 13 - 5 gives the removal's 8 s.
  EXPECT_EQ(moved.anchorClipID, "c");
  EXPECT_EQ(seconds_of(moved.offset), "-5");
}

TEST(ReviewUpkeepWatch, WindowsAndMargins) {
  struct Case {
    std::string id;  // a clip id, or "removal" for a removal at 20 s on a track without clips
    double from;
    double to;
    bool watched;
  };
  // c narrows to 10.5-12.5 s, so a range starting at 10.5 just suffices and one starting at 10.6
  // fails. d is judged by its middle, 20.4 s, which 20.3-20.39 misses. The removal needs
  // 19.75-20.25 s covered.
  const std::vector<Case> cases = {
      {"c", 10.5, 12.5, true},   {"c", 10.6, 13, false},          {"d", 20.3, 20.5, true},
      {"d", 20.3, 20.39, false}, {"removal", 19.75, 20.25, true}, {"removal", 19.8, 21, false},
  };
  for (const Case& c : cases) {
    ReviewLog log;
    ReviewEntry& entry = log.entries.emplace_back();
    // No range in the table covers a, so this reference keeps the entry from being deleted and
    // entries[0] stays valid below.
    entry.changed = {"a"};
    if (c.id == "removal") {
      ReviewRemoval r = removal_at(20, {"x"});
      r.trackID = "v9";
      entry.removals = {r};
    } else {
      entry.added = {c.id};
    }
    const bool touched = review_upkeep::mark_watched(log, {span(c.from, c.to - c.from)}, base());
    EXPECT_EQ(touched, c.watched) << c.id << " " << c.from << "-" << c.to;
    EXPECT_EQ(log.entries[0].added.empty() && log.entries[0].removals.empty(), c.watched) << c.id << " " << c.from;
  }

  ReviewLog log;
  log.entries.emplace_back().added = {"a"};
  EXPECT_FALSE(review_upkeep::mark_watched(log, {}, base()));
  // a narrows to 0.5-3.5 s, which neither range holds alone; joined at 2 s they cover 0-4 s.
  EXPECT_TRUE(review_upkeep::mark_watched(log, {span(0, 2), span(2, 2)}, base()));  // merged ranges
  EXPECT_TRUE(log.entries.empty());
}

}  // namespace
}  // namespace corvelin
