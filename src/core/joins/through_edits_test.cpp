/*
 * Checks how two clips cut from one file are judged for joining: whether b carries on where a
 * stops, whether their settings agree and whether their keyframes fit into one list. Most tests
 * take a fresh pair from straight_pair(), change it and compare the answer word for word. For
 * discontinuity and settings_difference an empty optional means no objection, while
 * merged_keyframes gives either the joined map or the text of its refusal. The remaining tests
 * cover the helpers for pairing effects, picking and uniting keyframes, and looking up the value a
 * clip shows without animation.
 */
#include "core/joins/through_edits.h"

#include <gtest/gtest.h>

#include <functional>

#include "core/model/testing/test_timeline.h"

namespace corvelin {
namespace {

using namespace test_timeline;
using through_edits::discontinuity;
using through_edits::merged_keyframes;
using through_edits::settings_difference;

// Half of a 1/30 s frame in flicks, at 705'600'000 to the second: 705'600'000 / 60 = 11'760'000.
constexpr std::int64_t kHalfFrame30 = 11'760'000;

// Two straight-on pieces of one file: a 0-2 s, b 2-4 s carrying on at 2 s in the file.
std::pair<Clip, Clip> straight_pair() {
  // The numbers are start and duration on the timeline in seconds. Both clips play the same file
  // until a row says otherwise.
  Clip a = media_clip("a", 0, 2);
  Clip b = media_clip("b", 2, 2);
  b.sourceStart = sec(2);
  return {a, b};
}

// Seconds count from the start of the clip that holds the keyframe, not of the timeline: key(0, 1)
// on b turns up as key(2, 1) after a merge with a.
Keyframe key(double seconds, double value, Interpolation i = Interpolation::linear) {
  return Keyframe{sec(seconds), ParamValue::number(value), i};
}

// Parameters left out fall back to the catalogue's defaults, so effect("fx_2", "blur") has a
// radius of 20.
Effect effect(std::string id, std::string type, std::map<std::string, ParamValue> params = {}) {
  Effect e;
  e.id = std::move(id);
  e.type = std::move(type);
  e.params = std::move(params);
  return e;
}

TEST(ThroughEditsContinuity, TableOfPairs) {
  // Each row edits its pair in place, gives the tolerance in flicks and names the expected
  // objection, or nullopt where the clips carry straight on.
  struct Case {
    const char* name;
    std::function<void(Clip&, Clip&)> change;
    std::int64_t tolerance;
    std::optional<std::string> reason;
  };
  // Where a stops in the file: it plays 2 s at speed 1 from the file's start. The lambdas hold
  // this by reference, which works because they run in the loop below, while it is in scope.
  const Time expected = sec(2);
  // The tolerance is inclusive both ways: 11'760'000 flicks off passes and 11'760'001 fails. That
  // distance is about 16.67 ms, so the messages show 00:02.017 for late and 00:01.983 for early.
  const std::vector<Case> cases = {
      {"straight on", [](Clip&, Clip&) {}, kHalfFrame30, std::nullopt},
      {"late by the tolerance", [&](Clip&, Clip& b) { b.sourceStart = expected + Time{kHalfFrame30}; }, kHalfFrame30,
       std::nullopt},
      {"early by the tolerance", [&](Clip&, Clip& b) { b.sourceStart = expected - Time{kHalfFrame30}; }, kHalfFrame30,
       std::nullopt},
      {"late by one flick more", [&](Clip&, Clip& b) { b.sourceStart = expected + Time{kHalfFrame30 + 1}; },
       kHalfFrame30, "the file doesn't carry straight on: a stops at 00:02.000 in it and b starts at 00:02.017"},
      {"early by one flick more", [&](Clip&, Clip& b) { b.sourceStart = expected - Time{kHalfFrame30 + 1}; },
       kHalfFrame30, "the file doesn't carry straight on: a stops at 00:02.000 in it and b starts at 00:01.983"},
      // Half a frame at 30000/1001.
      {"ntsc tolerance edge", [&](Clip&, Clip& b) { b.sourceStart = expected + Time{11'771'760}; }, 11'771'760,
       std::nullopt},
      {"ntsc tolerance passed", [&](Clip&, Clip& b) { b.sourceStart = expected + Time{11'771'761}; }, 11'771'760,
       "the file doesn't carry straight on: a stops at 00:02.000 in it and b starts at 00:02.017"},
      {"text clip", [](Clip& a, Clip&) { a.content = ClipContent::text(TextContent{}); }, kHalfFrame30,
       "only clips that play part of a file can be joined"},
      {"other file", [](Clip&, Clip& b) { b.content = ClipContent::media("med_b"); }, kHalfFrame30,
       "a and b play different files"},
      // The gap and overlap come before the freeze frames and the file position.
      {"gap of 10 ms",
       [](Clip& a, Clip& b) {
         // a ends at 2 s, so 10 ms stay empty. That is less than the 16.67 ms tolerance and is
         // still refused: the tolerance applies to the position in the file, not to a gap on the
         // timeline.
         b.start = sec(2.01);
         a.freezeFrame = true;
       },
       kHalfFrame30, "there's a gap between them, from 00:02.000 to 00:02.010"},
      {"overlap", [](Clip&, Clip& b) { b.start = sec(1.5); }, kHalfFrame30, "they overlap"},
      {"both freeze frames",
       [](Clip& a, Clip& b) {
         // Both clips would be refused, and the answer names a, so a is looked at first.
         a.freezeFrame = true;
         b.freezeFrame = true;
       },
       kHalfFrame30, "a is a freeze frame"},
      {"second a freeze frame", [](Clip&, Clip& b) { b.freezeFrame = true; }, kHalfFrame30, "b is a freeze frame"},
      {"speeds 1 and 1.5", [](Clip&, Clip& b) { b.speed = 1.5; }, kHalfFrame30,
       "a and b play at different speeds (1x and 1.5x)"},
      {"speed 2 over 2 s plays 4 s of the file",
       [](Clip& a, Clip& b) {
         // The file advances by duration times speed: 2 s x 2 = 4 s, or 4 x 705'600'000 =
         // 2'822'400'000 flicks. Counted from a's start at 1 s, b has to begin at 5 s, and with a
         // tolerance of 0 it must match to the flick.
         a.speed = 2;
         b.speed = 2;
         a.sourceStart = sec(1);
         b.sourceStart = Time{sec(1).flicks + 2'822'400'000};
       },
       0, std::nullopt},
      {"speed 1.5 over 1 s",
       [](Clip& a, Clip& b) {
         // 1 s at speed 1.5 uses 1.5 s of the file, 1'058'400'000 flicks. As a is now shorter, b
         // moves to 1 s on the timeline too, or the row would fail on a gap first.
         a.duration = sec(1);
         b.start = sec(1);
         a.speed = 1.5;
         b.speed = 1.5;
         b.sourceStart = Time{1'058'400'000};
       },
       0, std::nullopt},
      {"speed 1.5 over 1 s, one flick out",
       [](Clip& a, Clip& b) {
         a.duration = sec(1);
         b.start = sec(1);
         a.speed = 1.5;
         b.speed = 1.5;
         // One flick is far below a millisecond, so both times in the message round to 00:01.500
         // although the comparison itself tells them apart.
         b.sourceStart = Time{1'058'400'001};
       },
       0, "the file doesn't carry straight on: a stops at 00:01.500 in it and b starts at 00:01.500"},
      // Holding edges and looping are settings, not continuity.
      {"loop and hold",
       [](Clip& a, Clip&) {
         a.loop = true;
         a.holdEdges = true;
       },
       0, std::nullopt},
  };
  for (const Case& c : cases) {
    // A new pair for every row, so no change carries over into the next one.
    auto [a, b] = straight_pair();
    c.change(a, b);
    EXPECT_EQ(discontinuity(a, b, Time{c.tolerance}), c.reason) << c.name;
  }
}

TEST(ThroughEditsSettings, FirstDifferingRowNamesIt) {
  // Only b is changed, so whatever is reported comes from that one edit. The expected text is the
  // name of the first setting found to differ.
  struct Case {
    const char* name;
    std::function<void(Clip&)> change_b;
    std::optional<std::string> difference;
  };
  // Creates the properties only if there are none and hands back a reference, so a row can set one
  // field and leave the others at their defaults.
  const auto video = [](Clip& c) -> VideoProperties& {
    if (!c.video) c.video = VideoProperties{};
    return *c.video;
  };
  // Must not reset properties that are already there: the fades row calls this twice, and the
  // second call has to keep the fadeIn set by the first.
  const auto audio = [](Clip& c) -> AudioProperties& {
    if (!c.audio) c.audio = AudioProperties{};
    return *c.audio;
  };
  // Differences without a name of their own end in the general answer "settings", as depth and
  // alternates do. So does holdEdges set to false against unset: it gets past the check for
  // holding edges, where only true is reported, but the clips are still not equal.
  const std::vector<Case> cases = {
      {"default picture settings stand in for none", [&](Clip& b) { video(b); }, std::nullopt},
      {"fades are not compared",
       [&](Clip& b) {
         audio(b).fadeIn = sec(1);
         audio(b).fadeOut = sec(0.5);
       },
       std::nullopt},
      {"identity, place, tags and hidden pointer stretches are not compared",
       [](Clip& b) {
         b.name = "Other";
         b.linkGroup = "lnk_x";
         b.tags = {"wide"};
         b.keyframes["video.opacity"] = {key(0, 1)};
         // A default pointer style with nothing but hidden stretches added passes, while the same
         // style with another scale is reported as "pointer style" further down.
         b.pointer = PointerStyle{};
         b.pointer->hiddenRanges = std::vector<TimeRange>{{sec(1), sec(1)}};
       },
       std::nullopt},
      {"turned off", [](Clip& b) { b.enabled = false; }, "one is turned off"},
      {"holding edges", [](Clip& b) { b.holdEdges = true; }, "holding its edges"},
      {"looping", [](Clip& b) { b.loop = true; }, "looping"},
      {"an explicit false against unset", [](Clip& b) { b.holdEdges = false; }, "settings"},
      {"scale", [&](Clip& b) { video(b).transform.scale = 2; }, "position, scale or rotation"},
      {"position y", [&](Clip& b) { video(b).transform.position.y = 0.4; }, "position, scale or rotation"},
      {"crop", [&](Clip& b) { video(b).crop.bottom = 0.1; }, "crop"},
      {"opacity", [&](Clip& b) { video(b).opacity = 0.5; }, "opacity"},
      {"blend", [&](Clip& b) { video(b).blend = BlendMode::screen; }, "blend"},
      {"glow", [&](Clip& b) { video(b).glow = Glow{}; }, "glow"},
      {"spotlight", [&](Clip& b) { video(b).spotlight = Spotlight{}; }, "spotlight"},
      {"camera move", [&](Clip& b) { video(b).cameraMove = CameraMove{}; }, "camera move"},
      {"cutout", [&](Clip& b) { video(b).cutout = Cutout{}; }, "cutout"},
      {"an extra picture effect", [&](Clip& b) { video(b).effects.push_back(effect("fx_b", "blur")); },
       "video effects"},
      {"layout", [&](Clip& b) { video(b).layoutPreset = "full"; }, "layout"},
      {"other formats", [&](Clip& b) { video(b).formatOverrides["fmt_1"] = FormatOverride{}; },
       "placement in other formats"},
      {"pointer style",
       [](Clip& b) {
         b.pointer = PointerStyle{};
         b.pointer->scale = 2;
       },
       "pointer style"},
      {"gain", [&](Clip& b) { audio(b).gainDB = -3; }, "gain"},
      {"mute", [&](Clip& b) { audio(b).muted = true; }, "mute"},
      {"levelling", [&](Clip& b) { audio(b).normalizeTo = -16; }, "loudness levelling"},
      {"voice isolation", [&](Clip& b) { audio(b).voiceIsolation = 0.5; }, "voice isolation"},
      {"an extra sound effect", [&](Clip& b) { audio(b).effects.push_back(effect("fx_s", "pitchShift")); },
       "audio effects"},
      {"depth", [](Clip& b) { b.depth = Depth::background; }, "settings"},
      {"alternates", [](Clip& b) { b.alternates = {"med_b"}; }, "settings"},
      {"earlier rows win",
       [&](Clip& b) {
         // The gain is set first and the opacity is still what gets reported, so the order of the
         // comparison decides, not the order of the edits.
         audio(b).gainDB = -3;
         video(b).opacity = 0.5;
       },
       "opacity"},
  };
  for (const Case& c : cases) {
    auto [a, b] = straight_pair();
    c.change_b(b);
    EXPECT_EQ(settings_difference(a, b), c.difference) << c.name;
  }
}

// Effects are paired by their place in the list and compared by type and parameters. Their ids may
// differ, which is why a join needs a map from one clip's ids to the other's.
TEST(ThroughEditsSettings, EffectsMatchByOrderNotId) {
  auto [a, b] = straight_pair();
  a.video = VideoProperties{};
  b.video = VideoProperties{};
  a.video->effects = {effect("fx_1", "blur"), effect("fx_2", "pixelate")};
  b.video->effects = {effect("fx_8", "blur"), effect("fx_9", "pixelate")};
  EXPECT_EQ(settings_difference(a, b), std::nullopt);
  // Ids of the first list become the keys and those of the second the values. With b first, this
  // is the map merged_keyframes needs to move b's paths over to a's effects.
  EXPECT_EQ(through_edits::effect_ids(b.video->effects, a.video->effects),
            (through_edits::EffectIdMap{{"fx_8", "fx_1"}, {"fx_9", "fx_2"}}));

  // The same two effects in another order no longer match, because blur now stands against
  // pixelate.
  std::swap(b.video->effects[0], b.video->effects[1]);
  EXPECT_EQ(settings_difference(a, b), "video effects");

  // Types and order agree again, so the radius given on one side alone is what makes the
  // difference.
  b.video->effects = {effect("fx_8", "blur", {{"radius", ParamValue::number(5)}}), effect("fx_9", "pixelate")};
  EXPECT_EQ(settings_difference(a, b), "video effects");

  // A repeated id keeps its last pairing.
  const std::vector<Effect> twice = {effect("fx_x", "blur"), effect("fx_x", "blur")};
  // fx_x is paired with fx_1 and then with fx_2; the second pairing overwrites the first.
  const std::vector<Effect> other = {effect("fx_1", "blur"), effect("fx_2", "blur")};
  EXPECT_EQ(through_edits::effect_ids(twice, other), (through_edits::EffectIdMap{{"fx_x", "fx_2"}}));
}

// Picks the keyframes that decide the value between two times: those inside the span and, where an
// end has no keyframe on it, the nearest one beyond that end. So 2-2 needs both 1 and 3, 4-5 only
// 3, and 0-1 only 1, as the keyframe on the end makes the later one unnecessary.
TEST(ThroughEditsKeyframes, RelevantKeyframes) {
  const std::vector<Keyframe> list = {key(1, 10), key(3, 30)};
  struct Case {
    double from, to;
    std::vector<double> times;
  };
  for (const Case& c :
       std::vector<Case>{{2, 2, {1, 3}}, {1, 3, {1, 3}}, {4, 5, {3}}, {0, 0.5, {1}}, {1, 2, {1, 3}}, {0, 1, {1}}}) {
    std::vector<double> times;
    for (const Keyframe& k : through_edits::relevant(list, sec(c.from), sec(c.to))) times.push_back(k.time.seconds());
    EXPECT_EQ(times, c.times) << c.from << "-" << c.to;
  }
}

TEST(ThroughEditsKeyframes, UnionRefusesTwoValuesAtOneInstant) {
  const std::vector<Keyframe> ka = {key(0, 0), key(2, 1)};
  // key(2, 1) is in both lists and appears once in the result.
  EXPECT_EQ(through_edits::union_of(ka, std::vector<Keyframe>{key(2, 1), key(3, 0)}),
            (std::vector<Keyframe>{key(0, 0), key(2, 1), key(3, 0)}));
  // Opacity can't be both 1 and 0.8 at 2 s, so there is no union at all rather than a choice
  // between them.
  EXPECT_EQ(through_edits::union_of(ka, std::vector<Keyframe>{key(2, 0.8)}), std::nullopt);
  // Same time and value but another easing is another keyframe.
  EXPECT_EQ(through_edits::union_of(ka, std::vector<Keyframe>{key(2, 1, Interpolation::hold)}), std::nullopt);
  // Sorting is stable and leaves the input alone.
  const std::vector<Keyframe> unsorted = {key(2, 1), key(0, 5), key(0, 6)};
  EXPECT_EQ(through_edits::by_time(unsorted), (std::vector<Keyframe>{key(0, 5), key(0, 6), key(2, 1)}));
}

TEST(ThroughEditsKeyframes, MergeTable) {
  struct Case {
    const char* name;
    // Given to both clips: the value a clip shows where no keyframes set it, and so what the other
    // clip's animation has to meet at the cut.
    double static_opacity;
    std::vector<Keyframe> on_a;
    std::vector<Keyframe> on_b;
    // Either the joined list, in a's time, or the exact refusal. b starts 2 s after a, so its
    // keyframes move by 2 s: key(0, 1) and key(1, 0) become key(2, 1) and key(3, 0).
    Result<std::vector<Keyframe>, std::string> merged;
  };
  // After its last keyframe an animation holds its value, and before its first one too. When a
  // ends on 1, a static 1 on b fits and 0.5 doesn't. When b starts with 0 at 0.5 s, that 0 would
  // reach back over a's static 1. Where both are animated, a's key(2, 1) and b's moved key(0, 1)
  // coincide and are stored once, while 0.8 against 1 is refused.
  const std::vector<Case> cases = {
      {"a's animation ends on the static value", 1, {key(0, 0), key(1, 1)}, {}, std::vector{key(0, 0), key(1, 1)}},
      {"a's animation would carry on",
       0.5,
       {key(0, 0), key(1, 1)},
       {},
       unexpected(std::string("a animates video.opacity and b doesn't, so the animation would carry on past the cut"))},
      {"b's animation would reach back",
       1,
       {},
       {key(0.5, 0)},
       unexpected(
           std::string("b animates video.opacity and a doesn't, so the animation would reach back before the cut"))},
      {"b's animation starts on the static value", 1, {}, {key(0, 1), key(1, 0)}, std::vector{key(2, 1), key(3, 0)}},
      {"animations meet at the cut",
       1,
       {key(0, 0), key(2, 1)},
       {key(0, 1), key(1, 0)},
       std::vector{key(0, 0), key(2, 1), key(3, 0)}},
      {"animations jump at the cut",
       1,
       {key(0, 0), key(2, 1)},
       {key(0, 0.8), key(1, 0)},
       unexpected(std::string("their video.opacity animations don't carry on into each other at the cut"))},
      // b's first keyframe would change what a plays before the cut.
      {"b's keyframes reach into a",
       1,
       {key(0, 0), key(1, 1)},
       {key(0.5, 1)},
       unexpected(std::string("their video.opacity animations don't carry on into each other at the cut"))},
  };
  for (const Case& c : cases) {
    auto [a, b] = straight_pair();
    for (Clip* clip : {&a, &b}) {
      clip->video = VideoProperties{};
      clip->video->opacity = c.static_opacity;
    }
    // A clip without animation gets no entry for the path.
    if (!c.on_a.empty()) a.keyframes["video.opacity"] = c.on_a;
    if (!c.on_b.empty()) b.keyframes["video.opacity"] = c.on_b;
    // No ids to translate here: video.opacity belongs to the clip itself, not to one of its
    // effects.
    auto merged = merged_keyframes(a, b, {}, {});
    if (c.merged) {
      // Has to stop the test on failure, because the next line dereferences the result.
      ASSERT_TRUE(merged) << c.name << ": " << merged.error();
      EXPECT_EQ(*merged, (through_edits::KeyframeMap{{"video.opacity", *c.merged}})) << c.name;
    } else {
      ASSERT_FALSE(merged) << c.name;
      EXPECT_EQ(merged.error(), c.merged.error()) << c.name;
    }
  }
}

// b's path is renamed to a's effect id before the two clips are compared. a has no keyframes
// there, so its static radius of 20 is what b's first keyframe must equal, and the result lies
// under fx_a at 2 and 3 s.
TEST(ThroughEditsKeyframes, EffectPathsFollowTheEffectIds) {
  auto [a, b] = straight_pair();
  a.video = VideoProperties{};
  b.video = VideoProperties{};
  a.video->effects = {effect("fx_a", "blur")};
  b.video->effects = {effect("fx_b", "blur")};
  // Blur's radius defaults to 20 in the catalogue; b animates from there.
  b.keyframes["video.effects.fx_b.radius"] = {key(0, 20), key(1, 40)};
  // Empty lists are dropped; a path that plays on neither clip passes through, a's list preferred.
  a.keyframes["video.effects.fx_gone.radius"] = {key(0, 1)};
  // The lists disagree at the same instant, 1 against 2, yet nothing is refused, since neither
  // clip has the effect. The different values show which list was kept.
  b.keyframes["video.effects.fx_gone.radius"] = {key(0, 2)};
  a.keyframes["audio.gainDB"] = {};
  auto merged = merged_keyframes(a, b, {{"fx_b", "fx_a"}}, {});
  ASSERT_TRUE(merged) << merged.error();
  EXPECT_EQ(*merged, (through_edits::KeyframeMap{{"video.effects.fx_a.radius", {key(2, 20), key(3, 40)}},
                                                 {"video.effects.fx_gone.radius", {key(0, 1)}}}));

  // Keyframes for an effect b lacks but a has.
  Clip c = b;
  // Now a still has fx_a and c doesn't. A path that plays on one clip only is refused, unlike
  // fx_gone, which plays on neither.
  c.video->effects.clear();
  c.keyframes = {{"video.effects.fx_a.radius", {key(0, 20)}}};
  auto refused = merged_keyframes(a, c, {}, {});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "b has video.effects.fx_a.radius keyframes for an effect it doesn't have");
}

TEST(ThroughEditsKeyframes, StaticValuesAndWhatPlays) {
  Clip clip = media_clip("c", 0, 1);
  // The clip has no picture settings of its own yet, so this is the default position, the middle
  // of the frame.
  EXPECT_EQ(through_edits::static_value("video.transform.position", clip), ParamValue::point(Point{0.5, 0.5}));
  EXPECT_EQ(through_edits::static_value("audio.gainDB", clip), ParamValue::number(0));
  EXPECT_EQ(through_edits::static_value("video.effects.fx_1.radius", clip), std::nullopt);
  clip.video = VideoProperties{};
  // Three sources for a radius: fx_1 states its own 7, fx_2 takes the catalogue's 20, and fx_3 has
  // a type the catalogue doesn't know, so it has no value.
  clip.video->effects = {effect("fx_1", "blur", {{"radius", ParamValue::number(7)}}), effect("fx_2", "blur"),
                         effect("fx_3", "noSuchEffect")};
  EXPECT_EQ(through_edits::static_value("video.effects.fx_1.radius", clip), ParamValue::number(7));
  EXPECT_EQ(through_edits::static_value("video.effects.fx_2.radius", clip), ParamValue::number(20));
  EXPECT_EQ(through_edits::static_value("video.effects.fx_2.nothing", clip), std::nullopt);
  EXPECT_EQ(through_edits::static_value("video.effects.fx_3.radius", clip), std::nullopt);
  // plays asks whether the clip has the effect, not whether its type or parameter is known;
  // static_value gives nothing for the same effect.
  EXPECT_TRUE(through_edits::plays("video.effects.fx_3.anything", clip));
  // fx_1 is a picture effect, so it isn't found under audio.
  EXPECT_FALSE(through_edits::plays("audio.effects.fx_1.radius", clip));
  // An effect path has exactly one step after the id.
  EXPECT_FALSE(through_edits::plays("video.effects.fx_1.radius.more", clip));
  EXPECT_FALSE(through_edits::plays("video.volume", clip));
  // The first map is for picture effects and the second for sound effects, so an equal id under
  // audio stays as it is.
  EXPECT_EQ(through_edits::renamed("audio.effects.fx_1.x", {{"fx_1", "fx_9"}}, {}), "audio.effects.fx_1.x");
  EXPECT_EQ(through_edits::renamed("video.effects.fx_1.x", {{"fx_1", "fx_9"}}, {}), "video.effects.fx_9.x");
  // Whole numbers are written without a decimal point, as in the message "(1x and 1.5x)".
  EXPECT_EQ(through_edits::number(2), "2");
  EXPECT_EQ(through_edits::number(1.5), "1.5");
}

}  // namespace
}  // namespace corvelin
