/*
 * Checks which take is on show as the playhead, the selection and the project change, and when
 * caches and keys move on. Most tests share a project with three takes and a gap from 2 to 4,
 * which gives a playhead position over no take. Snapshot identities are plain numbers chosen by
 * hand, so a test can change the project with or without telling the state.
 */
#include "app/inspector/colour/colour_state.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/inspector/colour/testing/camera_media.h"
#include "app/inspector/panel.h"
#include "core/model/project.h"
#include "core/model/testing/test_timeline.h"
#include "format/sv/sv_look_grade.h"

namespace corvelin::app::inspector::colour::colour_state_test {
namespace {

using namespace test_timeline;
using test_media::camera;
using Selection = std::set<std::string>;

// Takes a (0-2), nothing (2-4), b (4-6), c (6-8) on one track.
Project three_takes() {
  Project p = test_timeline::timeline(
      {video("v1", "Camera", RippleMode::cut,
             {media_clip("a1", 0, 2, "med_a"), media_clip("b1", 4, 2, "med_b"), media_clip("c1", 6, 2, "med_c")})});
  p.media = {camera("med_a", "a.mov"), camera("med_b", "b.mov"), camera("med_c", "c.mov")};
  return p;
}

TEST(ColourState, APickHoldsUntilThePlayheadLandsOnAnotherTakeOrTheSelectionChanges) {
  const Project p = three_takes();
  struct Case {
    const char* what;
    double picked_at;
    Selection picked_with;
    Selection now;
    double playhead;
    std::string shown;
    bool kept;
  };
  // The pick is med_b in each case. In the last one the answer stays med_b but the pick is gone,
  // because the newly selected clip b1 leads to the same take.
  const std::vector<Case> cases = {
      {"still on the take it was on", 1, {}, {}, 1.5, "med_b", true},
      {"onto the picked take", 1, {}, {}, 5, "med_b", true},
      {"onto another take", 1, {}, {}, 7, "med_c", false},
      {"off every take, staying off", 3, {}, {}, 3.5, "med_b", true},
      {"off every take, then onto one", 3, {}, {}, 1, "med_a", false},
      {"off every take, then onto the picked one", 3, {}, {}, 5, "med_b", true},
      {"another clip selected", 1, {"a1"}, {"c1"}, 1, "med_c", false},
      {"a clip of the same take selected", 5, {}, {"b1"}, 5, "med_b", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh state for each case keeps a pick dropped or followed earlier from affecting the next
    // one.
    ColourState state;
    state.choose(p, 1, "med_b", c.picked_with, c.picked_at);
    EXPECT_EQ(state.take_on_show(p, 1, c.now, std::nullopt, c.playhead), c.shown);
    EXPECT_EQ(state.chosen().has_value(), c.kept);
  }
}

// Asking at 5 rewrites the remembered take from none to med_b. The same gap position that the pick
// was made at therefore no longer matches, and the first take is shown.
TEST(ColourState, APickFollowedOntoItsTakeGivesWayWhenThePlayheadLeavesIt) {
  const Project p = three_takes();
  ColourState state;
  state.choose(p, 1, "med_b", {}, 3);
  EXPECT_EQ(state.take_on_show(p, 1, {}, std::nullopt, 5), "med_b");
  ASSERT_TRUE(state.chosen());
  EXPECT_EQ(state.chosen()->shown, "med_b");
  // Back off every take: the pick now belongs to take b and no longer holds.
  EXPECT_EQ(state.take_on_show(p, 1, {}, std::nullopt, 3), "med_a");
  EXPECT_FALSE(state.chosen());
}

TEST(ColourState, WithoutAPickTheFocusedClipThenThePlayheadThenTheFirstTakeDecide) {
  const Project p = three_takes();
  ColourState state;
  // The focused clip b1 beats both the selection and the playhead, which stands on med_a.
  EXPECT_EQ(state.take_on_show(p, 1, {"c1", "a1"}, std::string("b1"), 1), "med_b");
  EXPECT_EQ(state.take_on_show(p, 1, {"c1", "b1"}, std::nullopt, 1), "med_b");  // the smallest id
  // An unknown clip leads to no take, so the playhead decides.
  EXPECT_EQ(state.take_on_show(p, 1, {"gone"}, std::nullopt, 7), "med_c");
  // Position 3 lies in the gap, which leaves only the first take in the list.
  EXPECT_EQ(state.take_on_show(p, 1, {}, std::nullopt, 3), "med_a");
}

TEST(ColourState, APickOfADeletedTakeOrAProjectWithoutTakesIsDropped) {
  Project p = three_takes();
  ColourState state;
  state.choose(p, 1, "med_b", {}, 1);
  // Removes med_b. The next call passes identity 2, since under identity 1 the cached list would
  // still contain the deleted take and the pick would hold.
  p.media.erase(p.media.begin() + 1);
  EXPECT_EQ(state.take_on_show(p, 2, {}, std::nullopt, 1), "med_a");
  EXPECT_FALSE(state.chosen());

  state.choose(p, 2, "med_a", {}, 1);
  p.media.clear();
  EXPECT_EQ(state.take_on_show(p, 3, {}, std::nullopt, 1), std::nullopt);
  EXPECT_FALSE(state.chosen());
}

TEST(ColourState, TakesAreCachedPerSnapshotIdentity) {
  Project p = three_takes();
  ColourState state;
  const ColourState::Takes first = state.takes(p, 7);
  // The project shrinks while the identity stays at 7, so a rebuilt list would show up as a
  // different pointer below.
  p.media.pop_back();
  EXPECT_EQ(state.takes(p, 7), first);  // same identity: the cached list
  EXPECT_EQ(state.takes(p, 8)->size(), 2u);
  EXPECT_EQ(state.take_name(p, 8, "med_b"), "b.mov");
  EXPECT_EQ(state.take_name(p, 8, "med_c"), std::nullopt);
}

// A new state already holds an empty scan at version 0, so the first scan with files raises it to
// 1. Each later step changes one thing only: the order, a modification time, then the unreadable
// count.
TEST(ColourState, NewLooksRaiseTheVersionOnlyWhenTheyDiffer) {
  ColourState state;
  const LookFile warm{"assets/lut/warm.cube", "warm", 100, false};
  const LookFile cool{"assets/lut/cool.cube", "cool", 200, true};
  state.set_looks(LookScan{{warm, cool}, 0});
  EXPECT_EQ(state.looks_version(), 1u);
  state.set_looks(LookScan{{warm, cool}, 0});
  EXPECT_EQ(state.looks_version(), 1u);
  state.set_looks(LookScan{{cool, warm}, 0});  // reordered
  EXPECT_EQ(state.looks_version(), 2u);
  LookFile touched = warm;
  touched.modified = 101;
  state.set_looks(LookScan{{cool, touched}, 0});
  EXPECT_EQ(state.looks_version(), 3u);
  state.set_looks(LookScan{{cool, touched}, 1});
  EXPECT_EQ(state.looks_version(), 4u);
  EXPECT_EQ(state.looks()->unreadable, 1u);
}

// The key holds 12 while the panel uses 7. Writing 7 afterwards shows the same colour but still
// makes a different key, as the key compares the raw index.
TEST(ColourState, TheKeyCarriesTheMixerIndexAsWrittenAndTheTab) {
  ColourState state;
  state.mixer = 12;
  state.compare = {format::SVGradeSection::light};
  state.ticked = {"med_b"};
  const ColourKey key = state.key(std::string("med_a"), Tab::Takes);
  EXPECT_EQ(key.mixer, 12u);
  EXPECT_EQ(state.mixer_colour(), 7u);
  EXPECT_EQ(key.tab, static_cast<std::uint8_t>(Tab::Takes));
  EXPECT_NE(key, state.key(std::string("med_a"), Tab::Grade));
  state.mixer = 7;
  EXPECT_NE(key, state.key(std::string("med_a"), Tab::Takes));
}

}  // namespace
}  // namespace corvelin::app::inspector::colour::colour_state_test
