/*
 * Checks the three batch builders and the cut search on small timelines built in memory. Most
 * cases sit in tables whose expected value is a short string: helpers turn a batch into its
 * targets, or into its refusal, so success and failure compare the same way. Fields the strings
 * leave out, such as label, revision and id prefix, are checked once on a single batch. The light
 * cases stop at the inspector's answer, which they accept in either form.
 */
#include "app/library_tabs/place_effects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/model/project.h"
#include "core/model/testing/test_timeline.h"

namespace corvelin::app::library_tabs::place {
namespace {

using namespace test_timeline;

// "clip:type" for each addEffect.
std::string effects_added(const Result<EditBatch, std::string>& batch) {
  // The refusal is returned as the text, so one table column can hold either outcome.
  if (!batch) return batch.error();
  std::vector<std::string> out;
  for (const EditCommand& command : batch->commands) {
    // std::get throws on another kind of command, so a stray one fails the test and isn't skipped.
    const auto& add = std::get<AddEffectArgs>(command.value);
    out.push_back(fmt::format("{}:{}", add.clipID, add.effect.type));
  }
  return fmt::format("{}", fmt::join(out, ", "));
}

TEST(LibraryEffects, EffectsGoOnClipsOfTheirKind) {
  const Project project =
      test_timeline::timeline({video("v", "Screen", RippleMode::cut, {media_clip("v1", 0, 4), text_clip("t1", 4, 2)}),
                               audio("a", "Mic", RippleMode::cut, {media_clip("a1", 0, 4)})});
  using Ids = std::vector<std::string>;
  // The first case mixes a text clip, a picture clip, a sound clip and an unknown id, and only v1
  // is left. The compressor cases show the lists aren't interchangeable: a1 in the picture list is
  // never looked at, and v1 in the sound list isn't on a sound track. "sparkle" stands for a type
  // that goes to the picture list.
  const struct {
    const char* type;
    Ids picture;
    Ids sound;
    const char* added;
  } cases[] = {
      {"blur", {"t1", "v1", "a1", "gone"}, {}, "v1:blur"},
      {"blur", {}, {"a1"}, "blur goes on a clip with picture."},
      {"blur", {"t1"}, {}, "blur goes on a clip with picture."},
      {"compressor", {"v1"}, {"a1"}, "a1:compressor"},
      {"compressor", {"a1"}, {"v1", "t1"}, "compressor goes on a clip with sound."},
      {"sparkle", {"v1"}, {"a1"}, "v1:sparkle"},
      {"blur", {}, {}, "Select a clip to add blur to."},
  };
  // The type doubles as the item's name here, which is why the refusals say "blur" in lower case.
  for (const auto& c : cases)
    EXPECT_EQ(effects_added(add_effect(c.type, c.type, c.picture, c.sound, project, 3)), c.added) << c.type;

  const auto batch = add_effect("blur", "Blur", {"v1"}, {}, project, 3);
  ASSERT_TRUE(batch);
  EXPECT_EQ(batch->label, "Add Effect");
  EXPECT_EQ(batch->author, "user");
  EXPECT_EQ(batch->expectedRevision, 3);
  const auto& add = std::get<AddEffectArgs>(batch->commands[0].value);
  EXPECT_TRUE(add.effect.id.starts_with("fx_"));
  EXPECT_TRUE(add.effect.enabled);
  EXPECT_TRUE(add.effect.params.empty());
  EXPECT_FALSE(add.index);
}

TEST(LibraryCuts, NeighboursWithin2msWithin5sOfTheTime) {
  struct Piece {
    double start;
    double duration;
    bool enabled = true;
  };
  // The first three cases try the 2 ms limit: a gap of 1 ms passes, 3 ms doesn't, and an overlap
  // of 1.5 ms passes with the cut at the second clip's start. Then come the nearer of two cuts, 3
  // s against 4 s, and a tie at 3 s each. A cut exactly 5 s away counts, one at 5.001 s doesn't.
  // The rest cover clips listed out of order, a disabled clip between two enabled ones, a lone
  // enabled clip and an empty track.
  const struct {
    std::vector<Piece> pieces;
    double around;
    const char* cut;
  } cases[] = {
      {{{0, 10}, {10.001, 10}}, 12, "10.001 c0>c1"},
      {{{0, 10}, {10.003, 10}}, 12, "none"},
      {{{0, 10.0015}, {10, 10}}, 12, "10 c0>c1"},
      {{{0, 7}, {7, 7}, {14, 6}}, 10, "7 c0>c1"},
      {{{0, 7}, {7, 6}, {13, 6}}, 10, "7 c0>c1"},
      {{{0, 15}, {15, 5}}, 10, "15 c0>c1"},
      {{{0, 15.001}, {15.001, 5}}, 10, "none"},
      {{{10, 5}, {0, 10}}, 12, "10 c1>c0"},
      {{{0, 5}, {5, 1, false}, {5, 5}}, 5, "5 c0>c2"},
      {{{0, 5}, {5, 5, false}}, 5, "none"},
      {{}, 0, "none"},
  };
  for (const auto& c : cases) {
    Track track = video("v", "Screen", RippleMode::cut);
    for (const Piece& piece : c.pieces) {
      // Names follow the order in the list, not time, so "c1>c0" shows that the search sorted the
      // clips.
      Clip clip = media_clip(fmt::format("c{}", track.clips.size()), piece.start, piece.duration);
      clip.enabled = piece.enabled;
      track.clips.push_back(std::move(clip));
    }
    const auto cut = nearest_cut(track, sec(c.around));
    EXPECT_EQ(cut ? fmt::format("{} {}>{}", seconds_of(cut->time), cut->from, cut->to) : "none", c.cut)
        << c.pieces.size() << " pieces around " << c.around;
  }
}

// "track:from>to" for each addTransition.
std::string transitions_added(const Result<EditBatch, std::string>& batch) {
  // A refusal passes through as text here too, so the table below can expect it in place of a
  // list.
  if (!batch) return batch.error();
  std::vector<std::string> out;
  for (const EditCommand& command : batch->commands) {
    const auto& add = std::get<AddTransitionArgs>(command.value);
    out.push_back(fmt::format("{}:{}>{}", add.trackID, add.transition.fromClipID.value_or("-"),
                              add.transition.toClipID.value_or("-")));
  }
  return fmt::format("{}", fmt::join(out, ", "));
}

TEST(LibraryTransitions, OneCutOnEveryUnlockedTakeTrack) {
  // The Screen and Camera cuts lie 1 ms apart, so they count as one cut. The locked track has the
  // same cut as Screen, B-roll one at 14 s on a track that doesn't hold the take, and Mic one at 3
  // s on a sound track; none of these may appear in a result.
  Project project = test_timeline::timeline(
      {video("scr", "Screen", RippleMode::cut, {media_clip("s1", 0, 10), media_clip("s2", 10, 10)}),
       video("cam", "Camera", RippleMode::cut, {media_clip("c1", 0, 10.001), media_clip("c2", 10.001, 10)}),
       video("lk", "Locked", RippleMode::cut, {media_clip("l1", 0, 10), media_clip("l2", 10, 10)}),
       video("fol", "B-roll", RippleMode::follow, {media_clip("f1", 0, 14), media_clip("f2", 14, 6)}),
       audio("mic", "Mic", RippleMode::cut, {media_clip("m1", 0, 3), media_clip("m2", 3, 10)})});
  project.videoTracks[2].locked = true;
  const std::optional<std::string> none;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // At 12 s the camera's cut is nearest, at 8 s the screen's, and either brings in the other. At
  // 16 s the nearest usable cut is 5.999 s away, out of reach, and B-roll's at 14 s doesn't count.
  // Selecting f1 fixes the time at 14 s, where no take track has a cut, so it is refused.
  // Selecting l2 on the locked track still gives the time 10 s. A sound clip or an unknown id
  // falls back to the playhead.
  const struct {
    std::optional<std::string> selected;
    double playhead;
    const char* added;
  } cases[] = {
      {none, 12, "scr:s1>s2, cam:c1>c2"},
      {none, 8, "scr:s1>s2, cam:c1>c2"},
      {none, 16, "No cut near the playhead for a transition."},
      {std::string("m1"), 12, "scr:s1>s2, cam:c1>c2"},
      {std::string("gone"), 12, "scr:s1>s2, cam:c1>c2"},
      {std::string("f1"), 12, "No cut near the playhead for a transition."},
      {std::string("l2"), 12, "scr:s1>s2, cam:c1>c2"},
      {none, nan, "No cut near the playhead for a transition."},
      {none, -3, "No cut near the playhead for a transition."},
  };
  for (const auto& c : cases)
    EXPECT_EQ(transitions_added(add_transition(TransitionType::dissolve, c.selected, project, 5, c.playhead)), c.added)
        << c.selected.value_or("-") << " at " << c.playhead;

  // Another type than in the table, so its standard length of 0.57 s shows that the duration
  // follows the type.
  const auto batch = add_transition(TransitionType::cutSlide, std::nullopt, project, 5, 9.5);
  ASSERT_TRUE(batch);
  EXPECT_EQ(batch->label, "Add Transition");
  EXPECT_EQ(batch->expectedRevision, 5);
  const auto& add = std::get<AddTransitionArgs>(batch->commands[0].value);
  EXPECT_TRUE(add.transition.id.starts_with("trn_"));
  EXPECT_EQ(add.transition.type, TransitionType::cutSlide);
  EXPECT_EQ(add.transition.duration, sec(0.57));
  EXPECT_FALSE(add.transition.direction || add.transition.soundClipID || add.sound);

  // The playhead counts from 0 when it is not a time: a cut 3 s in is near.
  Project early = test_timeline::timeline(
      {video("scr", "Screen", RippleMode::cut, {media_clip("s1", 0, 3), media_clip("s2", 3, 3)})});
  EXPECT_EQ(transitions_added(add_transition(TransitionType::zoom, std::nullopt, early, 5, nan)), "scr:s1>s2");
  EXPECT_EQ(transitions_added(add_transition(TransitionType::zoom, std::nullopt, early, 5, -1e300)), "scr:s1>s2");
}

TEST(LibraryLights, GlowForTitlesSpotlightForCameraTakes) {
  // The screen clip's item is added below with the screen role. Clips c and a share med_a, so only
  // the kind of track tells them apart.
  Project project = test_timeline::timeline({video("txt", "Text", RippleMode::follow, {text_clip("t", 0, 4)}),
                                             video("cam", "Camera", RippleMode::cut, {media_clip("c", 0, 4, "med_a")}),
                                             video("scr", "Screen", RippleMode::cut, {media_clip("s", 0, 4, "med_s")}),
                                             audio("mic", "Mic", RippleMode::cut, {media_clip("a", 0, 4, "med_a")})});
  project.media.push_back(MediaItem::with_id("med_s", "/media/s.mov", MediaKind::video, MediaRole::screen));
  // Spotlight on "a" is refused although its media is the camera's, because lights look at video
  // tracks only. An unknown light id gets the spotlight's sentence.
  const struct {
    const char* light;
    std::vector<std::string> clips;
    const char* refusal;
  } cases[] = {
      {"glow", {"c", "s", "a"}, "Glow goes on a title or a graphic: select one first."},
      {"glow", {}, "Glow goes on a title or a graphic: select one first."},
      {"spotlight", {"s", "t"}, "Spotlight goes on a camera take: select one first."},
      {"spotlight", {"a"}, "Spotlight goes on a camera take: select one first."},
      {"anything else", {"gone"}, "Spotlight goes on a camera take: select one first."},
  };
  for (const auto& c : cases) {
    const auto batch = add_light(c.light, c.clips, project, 2);
    ASSERT_FALSE(batch) << c.light;
    EXPECT_EQ(batch.error(), c.refusal);
  }
  // A title or a camera take goes on to the inspector's edit of the switch, whatever that answers.
  for (const auto& [light, clip] : {std::pair{"glow", "t"}, std::pair{"spotlight", "c"}}) {
    const auto batch = add_light(light, {clip}, project, 2);
    // Both answers are allowed, but a refusal must not be the one for unsuitable clips: that would
    // mean the clip was dropped before it reached the inspector.
    if (batch) {
      EXPECT_FALSE(batch->commands.empty());
      EXPECT_EQ(batch->expectedRevision, 2);
    } else {
      EXPECT_EQ(batch.error().find("select one first"), std::string::npos) << batch.error();
    }
  }
}

}  // namespace
}  // namespace corvelin::app::library_tabs::place
