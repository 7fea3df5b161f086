/*
 * Runs the clip effect commands and the keyframe setter on small in-memory projects and compares
 * effect order, lanes, notes and error texts with literals. A test starts from a fresh
 * containers() project, places effects straight into a clip's picture or sound settings where it
 * needs them, calls the command and reads the clip back by id. Effect lists are compared as
 * space-joined ids, with "-" for a side that has no settings. Where a refusal must leave no trace,
 * the whole project is compared with a copy taken before the call.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/editing/edit_operations.h"
#include "core/json/parse.h"
#include "core/model/testing/test_timeline.h"

namespace corvelin {
namespace {

using namespace test_timeline;

// Both results are unwrapped here, so the literal has to be well-formed JSON. A wrong shape such
// as [1] still parses, which lets the update command do the refusing.
JSONValue patch(std::string_view json) { return JSONValue::from_json(parse(json).value()).value(); }

Effect effect(std::string id, std::string type) { return Effect{std::move(id), std::move(type), true, {}}; }

// A picture clip, a sound clip, a clip on a locked track and a layout region.
Project containers() {
  Track locked = video("vl", "Locked", RippleMode::off, {media_clip("cl", 0, 2)});
  locked.locked = true;
  // Tests reach cv as videoTracks[0].clips[0] and ca as audioTracks[0].clips[0], so the track
  // order here matters.
  return timeline({
      video("v1", "Screen", RippleMode::cut, {media_clip("cv", 0, 4)}),
      locked,
      audio("a1", "Mic", RippleMode::cut, {media_clip("ca", 0, 4)}),
      layout_track("lay", RippleMode::cut, {region_clip("r1", 0, 4)}),
  });
}

std::string ids(const std::vector<Effect>& effects) {
  std::string out;
  for (const Effect& e : effects) out += (out.empty() ? "" : " ") + e.id;
  return out;
}

// The lookup is dereferenced without a check, so the id must name an existing clip.
std::string picture_ids(const Project& p, std::string_view clip) {
  const Clip* c = p.clip(clip);
  return c->video ? ids(c->video->effects) : "-";
}
std::string sound_ids(const Project& p, std::string_view clip) {
  const Clip* c = p.clip(clip);
  return c->audio ? ids(c->audio->effects) : "-";
}

// A type of the catalogue must match the kind of track its clip is on. sparkle is in no domain, so
// it follows the clip instead: to the picture side on cv, to the sound side on ca, each time with
// a note.
TEST(AddEffect, RoutesByCatalogueDomainAndRefusesTheWrongTrack) {
  struct Case {
    const char* clip;
    const char* type;
    const char* result;
    const char* picture;  // the clip's picture effects afterwards ("-": no picture settings)
    const char* sound;
    bool noted;
  };
  const Case cases[] = {
      {"cv", "blur", "ok", "fx_new", "-", false},
      {"ca", "compressor", "ok", "-", "fx_new", false},
      {"cv", "sparkle", "ok", "fx_new", "-", true},
      {"ca", "sparkle", "ok", "-", "fx_new", true},
      {"ca", "blur", "Invalid edit: blur is a video effect and clip ca is on an audio track", "-", "-", false},
      {"cv", "compressor", "Invalid edit: compressor is an audio effect and clip cv is on a video track", "-", "-",
       false},
      {"cl", "blur", "Locked: track \"Locked\" is locked", "-", "-", false},
      {"zz", "blur", "Not found: clip zz", "-", "-", false},
      {"r1", "blur", "Invalid edit: r1 is a layout region: change it with setLayoutRegion or removeLayoutRegion", "-",
       "-", false},
  };
  for (const Case& c : cases) {
    // A success leaves fx_new behind, so with a shared project the second cv row would be refused
    // as a duplicate.
    Project p = containers();
    EditContext context = EditContext::seeded(1);
    const EditResult r = editing::add_effect(p, {c.clip, effect("fx_new", c.type), std::nullopt}, context);
    EXPECT_EQ(outcome(r), c.result) << c.clip << " " << c.type;
    // zz names no clip, and the id helpers would dereference a null pointer for it.
    if (p.clip(c.clip)) {
      EXPECT_EQ(picture_ids(p, c.clip), c.picture) << c.clip << " " << c.type;
      EXPECT_EQ(sound_ids(p, c.clip), c.sound) << c.clip << " " << c.type;
    }
    const std::vector<std::string> note = {
        fmt::format("Unknown effect type \"{}\". It's kept, but nothing renders it yet.", c.type)};
    EXPECT_EQ(context.notes, c.noted ? note : std::vector<std::string>{}) << c.clip << " " << c.type;
    // An accepted effect's own id is reported as created; a refusal reports nothing.
    EXPECT_EQ(context.created_ids, r ? std::vector<std::string>{"fx_new"} : std::vector<std::string>{});
  }
}

// A missing index appends. Others are clamped to 0 through the list's length, so with two effects
// -3 acts as 0 and 99 as 2.
TEST(AddEffect, InsertsAtTheClampedIndexAndRefusesADuplicateOnItsOwnSide) {
  struct Case {
    std::optional<std::int64_t> index;
    const char* picture;
  };
  const Case cases[] = {
      {std::nullopt, "fx_a fx_b fx_new"},
      {-3, "fx_new fx_a fx_b"},
      {0, "fx_new fx_a fx_b"},
      {1, "fx_a fx_new fx_b"},
      {2, "fx_a fx_b fx_new"},
      {99, "fx_a fx_b fx_new"},
  };
  for (const Case& c : cases) {
    Project p = containers();
    Clip& clip = p.videoTracks[0].clips[0];
    clip.video = VideoProperties{};
    clip.video->effects = {effect("fx_a", "blur"), effect("fx_b", "sharpen")};
    clip.audio = AudioProperties{};
    clip.audio->effects = {effect("fx_new", "compressor")};  // the same id on the other side does not count
    EditContext context = EditContext::seeded(1);
    ASSERT_EQ(outcome(editing::add_effect(p, {"cv", effect("fx_new", "vignette"), c.index}, context)), "ok");
    EXPECT_EQ(picture_ids(p, "cv"), c.picture);
  }
  // fx_a is now taken on the picture side, and a different type does not help: the id alone
  // decides.
  Project p = containers();
  p.videoTracks[0].clips[0].video = VideoProperties{};
  p.videoTracks[0].clips[0].video->effects = {effect("fx_a", "blur")};
  const Project before = p;
  EditContext context = EditContext::seeded(1);
  EXPECT_EQ(outcome(editing::add_effect(p, {"cv", effect("fx_a", "sharpen"), std::nullopt}, context)),
            "Invalid edit: clip cv already has effect fx_a");
  EXPECT_EQ(p, before);
}

// containers() gives cv no picture settings, so the command has to create them. Comparing the
// whole struct also catches a field that strays from its default.
TEST(AddEffect, AClipWithoutPictureSettingsGetsTheDefaultsHoldingTheEffect) {
  Project p = containers();
  EditContext context = EditContext::seeded(1);
  ASSERT_TRUE(editing::add_effect(p, {"cv", effect("fx_new", "blur"), std::nullopt}, context));
  VideoProperties expected;
  expected.effects = {effect("fx_new", "blur")};
  EXPECT_EQ(p.clip("cv")->video, expected);
}

// The order of the checks is pinned by rows that break more than one rule: patch shape, protected
// id, clip, lock, effect, then the type's value and its domain.
TEST(UpdateEffect, PatchShapeFirstThenClipEffectAndType) {
  struct Case {
    const char* clip;
    const char* effect;
    const char* patch;
    const char* result;
  };
  // The first two rows name a missing clip yet fail on the patch, so the patch is judged before
  // the lookup. An "id" key is refused even with the value of the addressed effect. The clip cl
  // has no effect fx_p, so the lock wins over the missing effect.
  const Case cases[] = {
      {"zz", "fx_p", "[1]", "Invalid edit: effect patch must be a JSON object"},
      {"zz", "fx_p", R"({"id": "fx_p"})", "Invalid edit: effect patch can't change \"id\""},
      {"zz", "fx_p", R"({"enabled": false})", "Not found: clip zz"},
      {"cl", "fx_p", R"({"enabled": false})", "Locked: track \"Locked\" is locked"},
      {"cv", "fx_none", R"({"enabled": false})", "Not found: effect fx_none on clip cv"},
      {"cv", "fx_p", R"({"type": 3})", "Invalid edit: type: expected a string"},
      // A changed type must still belong where the clip is.
      {"cv", "fx_p", R"({"type": "compressor"})",
       "Invalid edit: compressor is an audio effect and clip cv is on a video track"},
      {"ca", "fx_s", R"({"type": "blur"})", "Invalid edit: blur is a video effect and clip ca is on an audio track"},
      {"cv", "fx_p", R"({"type": "sharpen", "params": {"amount": 2}})", "ok"},
      {"cv", "fx_p", R"({"type": "sparkle"})", "ok"},
  };
  for (const Case& c : cases) {
    Project p = containers();
    p.videoTracks[0].clips[0].video = VideoProperties{};
    p.videoTracks[0].clips[0].video->effects = {effect("fx_p", "blur")};
    p.audioTracks[0].clips[0].audio = AudioProperties{};
    p.audioTracks[0].clips[0].audio->effects = {effect("fx_s", "compressor")};
    const Project before = p;
    EditContext context = EditContext::seeded(1);
    const EditResult r = editing::update_effect(p, {c.clip, c.effect, patch(c.patch)}, context);
    EXPECT_EQ(outcome(r), c.result) << c.patch;
    if (!r) {
      EXPECT_EQ(p, before) << c.patch;
    }
  }
}

// The command takes no side, so an id on both lists needs a rule: the picture effect is patched
// and the sound effect keeps its state.
TEST(UpdateEffect, PatchesInPlaceAndPrefersThePictureEffectOfASharedId) {
  Project p = containers();
  Clip& clip = p.videoTracks[0].clips[0];
  clip.video = VideoProperties{};
  clip.video->effects = {effect("fx_a", "blur"), effect("fx_x", "vignette")};
  clip.audio = AudioProperties{};
  clip.audio->effects = {effect("fx_x", "compressor")};
  EditContext context = EditContext::seeded(1);
  ASSERT_TRUE(
      editing::update_effect(p, {"cv", "fx_x", patch(R"({"enabled": false, "params": {"amount": 0.5}})")}, context));
  const Clip& after = *p.clip("cv");
  EXPECT_EQ(ids(after.video->effects), "fx_a fx_x");
  EXPECT_FALSE(after.video->effects[1].enabled);
  EXPECT_EQ(after.video->effects[1].params.at("amount"), ParamValue::number(0.5));
  EXPECT_TRUE(after.audio->effects[0].enabled);

  // A type the catalogue lacks is kept, with its note.
  ASSERT_TRUE(editing::update_effect(p, {"cv", "fx_a", patch(R"({"type": "sparkle"})")}, context));
  EXPECT_EQ(p.clip("cv")->video->effects[0].type, "sparkle");
  // One context served both calls, so a single note also shows that the first patch, which left
  // the type alone, added none.
  EXPECT_EQ(context.notes,
            std::vector<std::string>{"Unknown effect type \"sparkle\". It's kept, but nothing renders it yet."});
}

Keyframe kf(double seconds, double value) {
  return Keyframe{sec(seconds), ParamValue::number(value), Interpolation::linear};
}

// Lanes go when their path starts with the side, the id and a closing dot. For fx1 that is
// "video.effects.fx1." or "audio.effects.fx1.", so fx10 keeps its radius lane, and the path that
// stops at fx1 without the dot stays too.
TEST(RemoveEffect, DropsTheEffectAndItsLanesByExactPrefix) {
  Project p = containers();
  Clip& clip = p.videoTracks[0].clips[0];
  clip.video = VideoProperties{};
  clip.video->effects = {effect("fx1", "blur"), effect("fx10", "blur"), effect("fx2", "sharpen")};
  clip.keyframes = {
      {"video.effects.fx1.radius", {kf(0, 1)}},
      {"audio.effects.fx1.amount", {kf(0, 1)}},
      {"video.effects.fx10.radius", {kf(0, 1)}},
      {"video.effects.fx1", {kf(0, 1)}},
      {"video.opacity", {kf(0, 1)}},
  };
  EditContext context = EditContext::seeded(1);
  ASSERT_TRUE(editing::remove_effect(p, {"cv", "fx1"}, context));
  const Clip& after = *p.clip("cv");
  EXPECT_EQ(ids(after.video->effects), "fx10 fx2");
  std::string lanes;
  // The expected text is in path order, not the order of the literal above, because the lanes are
  // walked by sorted key.
  for (const auto& [path, _] : after.keyframes) lanes += path + " ";
  EXPECT_EQ(lanes, "video.effects.fx1 video.effects.fx10.radius video.opacity ");

  EXPECT_EQ(outcome(editing::remove_effect(p, {"cv", "fx1"}, context)), "Not found: effect fx1 on clip cv");
  // cl has no effects, so this also shows that the lock is checked before the effect is looked up.
  EXPECT_EQ(outcome(editing::remove_effect(p, {"cl", "fx1"}, context)), "Locked: track \"Locked\" is locked");
}

// The index is the effect's place in the finished list. Moving fx_a to 1 in "fx_a fx_b fx_c" gives
// "fx_b fx_a fx_c", and 99 is clamped to 2, the last place.
TEST(MoveEffect, ClampsToTheListAndStaysOnItsSide) {
  struct Case {
    const char* effect;
    std::int64_t index;
    const char* picture;
    const char* sound;
  };
  // The sound rows clamp against their own two-entry list, not the three picture effects: fx_x at
  // 5 lands at 1.
  const Case cases[] = {
      {"fx_c", 0, "fx_c fx_a fx_b", "fx_x fx_s"}, {"fx_c", -1, "fx_c fx_a fx_b", "fx_x fx_s"},
      {"fx_a", 2, "fx_b fx_c fx_a", "fx_x fx_s"}, {"fx_a", 99, "fx_b fx_c fx_a", "fx_x fx_s"},
      {"fx_a", 1, "fx_b fx_a fx_c", "fx_x fx_s"}, {"fx_s", 0, "fx_a fx_b fx_c", "fx_s fx_x"},
      {"fx_x", 5, "fx_a fx_b fx_c", "fx_s fx_x"},
  };
  for (const Case& c : cases) {
    Project p = containers();
    Clip& clip = p.videoTracks[0].clips[0];
    clip.video = VideoProperties{};
    clip.video->effects = {effect("fx_a", "blur"), effect("fx_b", "blur"), effect("fx_c", "blur")};
    clip.audio = AudioProperties{};
    clip.audio->effects = {effect("fx_x", "compressor"), effect("fx_s", "limiter")};
    EditContext context = EditContext::seeded(1);
    ASSERT_TRUE(editing::move_effect(p, {"cv", c.effect, c.index}, context));
    EXPECT_EQ(picture_ids(p, "cv"), c.picture) << c.effect << " " << c.index;
    EXPECT_EQ(sound_ids(p, "cv"), c.sound) << c.effect << " " << c.index;
  }
}

TEST(SetKeyframes, StoresAStablyTimeOrderedLaneAndNotesUnknownPaths) {
  Project p = containers();
  EditContext context = EditContext::seeded(1);
  // Two keyframes share the time 1 s and differ in value, so an unstable sort could swap them. The
  // sorted lane has to keep 2 before 3 and end with the one at 2 s.
  const std::vector<Keyframe> given = {kf(2, 1), kf(1, 2), kf(1, 3)};
  ASSERT_TRUE(editing::set_keyframes(p, {"cv", "video.opacity", given}, context));
  EXPECT_EQ(p.clip("cv")->keyframes.at("video.opacity"), (std::vector<Keyframe>{kf(1, 2), kf(1, 3), kf(2, 1)}));
  EXPECT_TRUE(context.notes.empty());

  // Replaced whole, then removed by an empty list (and removing again changes nothing).
  ASSERT_TRUE(editing::set_keyframes(p, {"cv", "video.opacity", {kf(0, 0.5)}}, context));
  EXPECT_EQ(p.clip("cv")->keyframes.at("video.opacity"), std::vector<Keyframe>{kf(0, 0.5)});
  ASSERT_TRUE(editing::set_keyframes(p, {"cv", "video.opacity", {}}, context));
  EXPECT_FALSE(p.clip("cv")->keyframes.contains("video.opacity"));
  ASSERT_TRUE(editing::set_keyframes(p, {"cv", "video.opacity", {}}, context));

  // An unknown path is stored, with one note however often it is set.
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(editing::set_keyframes(p, {"cv", "video.sparkle", given}, context));
  // Three and not six, as the second set replaces the first. Keyframes at equal times are both
  // kept.
  EXPECT_EQ(p.clip("cv")->keyframes.at("video.sparkle").size(), 3u);
  EXPECT_EQ(context.notes,
            std::vector<std::string>{"\"video.sparkle\" isn't a known animatable parameter, so nothing will use these "
                                     "keyframes."});

  const Project before = p;
  EXPECT_EQ(outcome(editing::set_keyframes(p, {"cl", "video.opacity", given}, context)),
            "Locked: track \"Locked\" is locked");
  EXPECT_EQ(p, before);
}

}  // namespace
}  // namespace corvelin
