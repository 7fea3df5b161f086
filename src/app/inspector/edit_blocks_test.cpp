/*
 * Tests of the inspector's edit builders, run against small projects made with the test timeline
 * helpers. Commands are compared as text, the clip id followed by its compact JSON patch, so one
 * string checks both the target and the key path. Table-driven cases cover the lookups that depend
 * on order, missing clips or list bounds, and the last test follows a drag from its numbers to the
 * project its commands produce.
 */
#include "app/inspector/edit_blocks.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/json/writer.h"
#include "core/model/project.h"
#include "core/model/testing/test_timeline.h"

namespace corvelin::app::inspector::edit {
namespace {

using namespace test_timeline;

// Whole numbers come out without a fraction, so a patch value of 2.0 is expected as 2.
std::string blocks_json(const JSONValue& v) { return to_compact(v.to_json()); }

// A command of another kind gives a plain sentence instead of a patch, so a wrong kind shows up as
// a readable mismatch.
std::string patch_of(const EditCommand& command) {
  const auto* update = std::get_if<UpdateClipArgs>(&command.value);
  return update ? update->clipID + " " + blocks_json(update->patch) : "not an updateClip";
}

// The fade out is left at its default, which the fade out case below counts on being 0 seconds.
Clip sounding(Clip c, double gain, double fade_in, bool muted) {
  AudioProperties audio;
  audio.gainDB = gain;
  audio.fadeIn = sec(fade_in);
  audio.muted = muted;
  c.audio = std::move(audio);
  return c;
}

// The one parameter and the untouched enabled flag are what the full EffectRef comparison expects
// to find copied.
Effect effect(std::string id, std::string type) {
  Effect e;
  e.id = std::move(id);
  e.type = std::move(type);
  e.params = {{"amount", ParamValue::number(0.5)}};
  return e;
}

TEST(EditBlocks, PatchesAsKeyPaths) {
  EXPECT_EQ(blocks_json(nested({"video", "transform", "scale"}, JSONValue(2.0))),
            R"({"video":{"transform":{"scale":2}}})");
  EXPECT_EQ(blocks_json(nested({}, JSONValue(2.0))), "2");
  EXPECT_EQ(blocks_json(one("muted", JSONValue(true))), R"({"muted":true})");
  EXPECT_EQ(blocks_json(json(Point{0.25, 1})), R"({"x":0.25,"y":1})");

  // An empty id list gives no commands, whatever the patch is.
  EXPECT_TRUE(each({}, JSONValue(1.0)).empty());
  // The ids are given as b, a to show that the commands follow the list and are not sorted.
  const std::vector<EditCommand> two = each({"b", "a"}, one("opacity", JSONValue(0.5)));
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(patch_of(two[0]), R"(b {"opacity":0.5})");
  EXPECT_EQ(patch_of(two[1]), R"(a {"opacity":0.5})");
}

TEST(EditBlocks, FiniteRefusesWhatJsonWouldWriteAsNull) {
  for (const double bad :
       {std::nan(""), std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()})
    EXPECT_EQ(finite(bad).error(), "That isn't a number.");
  // Negative zero compares equal to 0.0, so this shows it is accepted but says nothing about its
  // sign.
  EXPECT_EQ(*finite(-0.0), 0.0);
  EXPECT_EQ(*finite(1e308), 1e308);
}

TEST(EditBlocks, DifferingKeepsTheClipsThatWouldChangeInOrder) {
  // Three clips on one track: "loud" at 3 dB, "near" 5e-10 above it and muted, and "bare" without
  // sound properties.
  const Project p = test_timeline::timeline(
      {audio("a1", "Mic", RippleMode::cut,
             {sounding(media_clip("loud", 0, 1), 3, 0.5, false),
              sounding(media_clip("near", 1, 1), 3.0000000005, 0.5, true), media_clip("bare", 2, 1)})});
  // The order differs from the track's and includes an id with no clip, so the results prove both
  // list order and the skipping of missing clips.
  const std::vector<std::string> ids = {"bare", "gone", "near", "loud"};
  struct Case {
    const char* name;
    std::vector<std::string> got;
    std::vector<std::string> want;
  };
  // For a gain of 3, "bare" reads 0 and differs, while "near" and "loud" fall within the
  // tolerance. For muted, "bare" and "loud" read false and are kept in the order of `ids`.
  const std::vector<Case> cases = {
      {"gain 3 dB: within 1e-9 is the same", differing(p, ids, 3.0, current_gain), {"bare"}},
      {"gain 0 dB: a clip without sound reads 0", differing(p, ids, 0.0, current_gain), {"near", "loud"}},
      {"fade in 0.5 s", differing(p, ids, 0.5, current_fade_in), {"bare"}},
      {"fade out 0 s", differing(p, ids, 0.0, current_fade_out), {}},
      {"muted", differing(p, ids, true, current_muted), {"bare", "loud"}},
      {"no ids", differing(p, {}, true, current_muted), {}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.name;
}

// The picture clip has two effects and the voice clip one, so index 1 is valid for the picture
// list and past the end for the sound list.
TEST(EditBlocks, EffectAtTheRowsPlace) {
  Clip picture = media_clip("pic", 0, 2);
  picture.video = VideoProperties{};
  picture.video->effects = {effect("fx_blur", "blur"), effect("fx_glow", "glow")};
  Clip voice = media_clip("voice", 0, 2);
  voice.audio = AudioProperties{};
  voice.audio->effects = {effect("fx_eq", "eq")};
  const Project p =
      test_timeline::timeline({video("v1", "Screen", RippleMode::cut, {picture, media_clip("plain", 2, 1)}),
                               audio("a1", "Mic", RippleMode::cut, {voice})});
  Targets both;
  both.clips = {"pic", "plain"};
  both.sounds = {"voice"};

  struct Case {
    Targets targets;
    bool sounds;
    std::size_t index;
    std::string outcome;  // clip, effect and type, or the refusal
  };
  const std::string gone = "That effect isn't on this clip any more.";
  Targets plain = Targets::clip("plain");
  Targets missing = Targets::clip("nowhere");
  // Besides the found effects, the cases reach each way to the refusal: no targets, a clip that
  // isn't in the project, a clip without picture properties, and an index at or beyond the end.
  // 255 is the largest value a field's one-byte effect index can hold.
  const std::vector<Case> cases = {
      {both, true, 0, "voice fx_eq eq"},  // the first sound, clips selected too
      {both, false, 1, "pic fx_glow glow"},
      {both, false, 2, gone},  // the index at the end of the list
      {both, true, 1, gone},
      {Targets{}, false, 0, gone},
      {missing, false, 0, gone},
      {plain, false, 0, gone},  // no picture properties
      {both, true, 255, gone},
  };
  for (const Case& c : cases) {
    const auto got = effect_at(p, c.targets, c.sounds, c.index);
    EXPECT_EQ(got ? got->clip + " " + got->effect + " " + got->type : got.error(), c.outcome) << c.index;
  }
  const auto eq = effect_at(p, both, true, 0);
  ASSERT_TRUE(eq);
  // Comparing the whole struct also covers the parameters and the enabled flag, which the table
  // leaves out.
  EXPECT_EQ(*eq, (EffectRef{"voice", "fx_eq", "eq", {{"amount", ParamValue::number(0.5)}}, true}));
}

TEST(EditBlocks, StepIsTheUsersBatch) {
  std::vector<EditCommand> commands = each({"a"}, one("opacity", JSONValue(0.5)));
  const EditBatch batch = step(timeline::Edit{"Change Scale", commands});
  // A batch made directly from the same label and commands must be equal, so step adds nothing of
  // its own.
  EXPECT_EQ(batch, EditBatch::create("Change Scale", commands));
  EXPECT_EQ(batch.author, "user");
}

TEST(EditBlocks, MovedCommitsOnlyWhatMoves) {
  Clip placed = text_clip("placed", 0, 2);
  placed.video = VideoProperties{};
  placed.video->transform.position = Point{0.25, 0.75};
  const Project p =
      test_timeline::timeline({video("v1", "Titles", RippleMode::cut, {placed, text_clip("bare", 2, 2)})});

  // This is the position the clip was given above, so the command is built but its preview equals
  // the project.
  EXPECT_EQ(moved(p, {"placed"}, 0.25, 0.75), (Change{Change::Unchanged{}}));
  EXPECT_EQ(moved(p, {"gone"}, 0.1, 0.1), (Change{Change::Unchanged{}}));
  EXPECT_EQ(moved(p, {}, 0.1, 0.1), (Change{Change::Unchanged{}}));
  // The number is refused before any clip is looked up.
  EXPECT_EQ(moved(p, {"placed"}, std::nan(""), 0.5).error(), "That isn't a number.");
  // The lock goes on a copy, because the unlocked project is used again below.
  Project locked = p;
  locked.videoTracks[0].locked = true;
  const auto refused = moved(locked, {"placed"}, 0.1, 0.1);
  ASSERT_FALSE(refused);
  // The test looks for one word of the refusal, so the rest of the sentence may change.
  EXPECT_NE(refused.error().find("locked"), std::string::npos) << refused.error();

  // The missing id comes first and yields no command; the other two keep their order, which makes
  // "bare" the first command and "placed" the second.
  const auto changed = moved(p, {"gone", "bare", "placed"}, 0.6, 0.4);
  ASSERT_TRUE(changed);
  const auto* apply = std::get_if<Change::Apply>(&changed->value);
  ASSERT_TRUE(apply);
  EXPECT_EQ(apply->edit.label, "Change Position");
  ASSERT_EQ(apply->edit.commands.size(), 2u);
  EXPECT_EQ(patch_of(apply->edit.commands[0]), R"(bare {"video":{"transform":{"position":{"x":0.6,"y":0.4}}}})");
  EXPECT_EQ(patch_of(apply->edit.commands[1]), R"(placed {"video":{"transform":{"position":{"x":0.6,"y":0.4}}}})");
  // Applying the returned commands to the original project shows that they carry the whole move by
  // themselves.
  const auto after = timeline::preview(p, apply->edit.commands);
  ASSERT_TRUE(after);
  for (const char* id : {"bare", "placed"}) {
    const Clip* clip = after->clip(id);
    ASSERT_TRUE(clip && clip->video);
    EXPECT_EQ(clip->video->transform.position, (Point{0.6, 0.4})) << id;
  }
  // The patch names the position alone, so its neighbour in the same transform must keep its
  // value.
  EXPECT_EQ(after->clip("placed")->video->transform.scale, 1);
}

}  // namespace
}  // namespace corvelin::app::inspector::edit
