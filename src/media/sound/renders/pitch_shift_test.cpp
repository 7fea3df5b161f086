/*
 * Checks which effect counts as a shift, how its semitones follow the timeline, how much source a
 * segment reads, what goes into a cache key and what the finished files hold. The small builders
 * below make clips, effects and segments from plain seconds, so most cases need no media. The last
 * test renders real files into the process-wide cache folder and therefore removes each one it
 * makes.
 */
#include "media/sound/renders/pitch_shift.h"

#include <gtest/gtest.h>

#include "core/model/clip.h"
#include "core/params/effect_registry.h"
#include "core/testing/checkout.h"
#include "media/plan/planned_segment.h"
#include "media/sound/testing/render_test_support.h"

namespace corvelin::render::pitch_shift {
namespace {

using testing_support::read_sound;
using testing_support::ScratchFolder;
using testing_support::stereo_tone;
using testing_support::write_sound;

Time seconds(double s) { return Time::from_seconds(s); }

const EffectRegistry& registry() { return EffectRegistry::standard(); }

// Passing no semitones leaves the parameter out altogether, which is a different case from setting
// it to 0: the value must then come from the definition.
Effect shift(std::string id, std::optional<double> semitones, bool enabled = true) {
  Effect e{std::move(id), "pitchShift", enabled, {}};
  if (semitones) e.params["semitones"] = ParamValue::number(*semitones);
  return e;
}

Clip clip_with(std::vector<Effect> effects, Time start = Time{}) {
  Clip clip = Clip::create(ClipContent::media("m"), start, seconds(10));
  clip.audio = AudioProperties{};
  clip.audio->effects = std::move(effects);
  return clip;
}

// A ramp from 0 at 0 s to 30 at 2 s of clip time, then held. The end value lies above the limit of
// 24 so that clamping shows. The path is spelled out here and must match the one the code looks
// up.
void add_keyframes(Clip& clip, const std::string& id) {
  clip.keyframes["audio.effects." + id + ".semitones"] = {
      Keyframe{seconds(0), ParamValue::number(0), Interpolation::linear},
      Keyframe{seconds(2), ParamValue::number(30), Interpolation::hold}};
}

PlannedSegment segment(double start, double duration, double source_start, double speed = 1, bool held = false) {
  return PlannedSegment::create("c", "m", SegmentKind::FileSound, seconds(start), seconds(duration),
                                seconds(source_start), speed, held);
}

// Covers effects that are skipped for being disabled, of another type or without a shift, and the
// rule that list order decides among the rest.
TEST(PitchShiftRender, TheEffectIsTheFirstEnabledOneThatShifts) {
  struct Case {
    std::vector<Effect> effects;
    bool keyframed;  // keyframes for "a"
    std::optional<std::string> want;
  };
  // The third row has a static 0 but counts through its keyframes; the fourth has both a value and
  // keyframes and is still passed over because it is disabled.
  const std::vector<Case> cases = {
      {{shift("a", 0)}, false, std::nullopt},
      {{shift("a", std::nullopt)}, false, std::nullopt},
      {{shift("a", 0)}, true, "a"},
      {{shift("a", 5, false)}, true, std::nullopt},
      {{shift("a", 0), shift("b", -3)}, false, "b"},
      {{Effect{"c", "compressor", true, {}}, shift("b", 2), shift("d", 4)}, false, "b"},
  };
  for (const Case& c : cases) {
    Clip clip = clip_with(c.effects);
    if (c.keyframed) add_keyframes(clip, "a");
    const std::optional<Effect> found = effect(clip, registry());
    EXPECT_EQ(found ? std::optional(found->id) : std::nullopt, c.want);
  }
  EXPECT_FALSE(effect(Clip::create(ClipContent::media("m"), Time{}, seconds(1)), registry()));
  // Without a definition only keyframes make an effect count.
  const EffectRegistry bare = EffectRegistry::create({});
  EXPECT_FALSE(effect(clip_with({shift("a", 5)}), bare));
}

TEST(PitchShiftRender, SemitonesFollowKeyframesAndAreClamped) {
  // The clip starts at 5 s, so a mix-up of timeline and clip time would change the keyframed
  // results below.
  Clip clip = clip_with({shift("a", 30), shift("b", -3)}, seconds(5));
  EXPECT_EQ(semitones(clip, "a", registry(), seconds(5)), 24);
  EXPECT_EQ(semitones(clip, "b", registry(), seconds(5)), -3);
  // An id the clip doesn't have gives 0, not a failure.
  EXPECT_EQ(semitones(clip, "zz", registry(), seconds(5)), 0);
  add_keyframes(clip, "b");
  EXPECT_NEAR(semitones(clip, "b", registry(), seconds(6)), 15, 1e-9);  // halfway from 0 to 30, clip time 1 s
  // Clip time 3 s is past the last keyframe, where 30 is held and clamped to 24.
  EXPECT_EQ(semitones(clip, "b", registry(), seconds(8)), 24);
}

TEST(PitchShiftRender, SpansAndWindowsOfSegments) {
  // The same 1 s segment at speed 2, then holding a frame, then at speed 0, which counts as 1.
  EXPECT_EQ(source_span(segment(0, 1, 0, 2)), seconds(2));
  EXPECT_EQ(source_span(segment(0, 1, 0, 2, true)), seconds(1));
  EXPECT_EQ(source_span(segment(0, 1, 0, 0)), seconds(1));
  EXPECT_EQ(source_span(segment(0, 1, 0, 1.5)).flicks % Time::per_sample_48k, 0);

  struct Case {
    double source_start, track_start, pre_roll;
  };
  // In order: pre-roll cut by the file's start, none at all, the full 0.2 s, and pre-roll cut by a
  // track that starts late.
  for (const Case& c : {Case{0.1, 0, 0.1}, Case{0, 0, 0}, Case{3, 0, 0.2}, Case{0.1, 0.05, 0.05}}) {
    const ReadWindow w = read_window(seconds(c.source_start), seconds(1), seconds(c.track_start));
    EXPECT_NEAR(w.pre_roll, c.pre_roll, 1e-12);
    EXPECT_EQ(w.range.start, seconds(c.source_start - c.pre_roll));
    // 1 s of stretch and 0.2 s after it, plus whatever comes before.
    EXPECT_EQ(w.range.duration, seconds(1.2 + c.pre_roll));
  }
}

TEST(PitchShiftRender, KeysNameTheStretchAndWithKeyframesThePlaceOnTheTimeline) {
  const Effect fixed = shift("a", 3);
  Clip plain = clip_with({fixed});
  const std::string base = key(segment(1, 1, 0.5), plain, fixed, "/nowhere/s.wav");
  // The source doesn't exist, and its stamp reads 0.0|0. At 705,600,000 flicks a second, the next
  // two numbers are the 0.5 s source start and the 1 s span.
  EXPECT_EQ(base, "v1|/nowhere/s.wav|0.0|0|352800000|705600000|3.0");
  EXPECT_NE(key(segment(1, 1, 0.6), plain, fixed, "/nowhere/s.wav"), base);
  // Segment and clip both sit elsewhere on the timeline, yet the key stays the same because
  // nothing is keyframed.
  EXPECT_EQ(key(segment(4, 1, 0.5), clip_with({fixed}, seconds(3)), fixed, "/nowhere/s.wav"), base);

  Clip keyed = clip_with({fixed});
  add_keyframes(keyed, "a");
  const std::string with_keys = key(segment(1, 1, 0.5), keyed, fixed, "/nowhere/s.wav");
  // Appended are the segment's start at 1 s, the clip's start at 0, the speed, and each keyframe
  // as time, value and interpolation.
  EXPECT_EQ(with_keys, base + "|705600000|0|1.0|0:0.0:linear|1411200000:30.0:hold");
  keyed.start = seconds(3);
  // Both moved by 3 s, so clip time is the same as before, but with keyframes the key still names
  // the places and changes.
  EXPECT_NE(key(segment(4, 1, 0.5), keyed, fixed, "/nowhere/s.wav"), with_keys);
}

TEST(PitchShiftRender, RendersHoldExactlyTheSegmentsStretch) {
  ScratchFolder scratch("pitch-shift");
  const std::filesystem::path source = scratch / "voice.wav";
  ASSERT_TRUE(write_sound(source, stereo_tone(48'000)));
  const Effect up = shift("a", 4);
  const Clip clip = clip_with({up});
  // One stretch with sound before it for context, one at double speed from the very start, and one
  // from 0.95 to 1.05 s that runs past the end of the tone.
  for (const PlannedSegment& s : {segment(0, 0.5, 0.1), segment(2, 0.25, 0, 2), segment(0, 0.1, 0.95)}) {
    auto made = file(s, clip, up, source, registry());
    ASSERT_TRUE(made) << made.error().text();
    EXPECT_EQ(made->parent_path(), cache_folder());
    // Two samples per frame: the first segment's 0.5 s is 24,000 frames, so 48,000 samples. The
    // last one must have its full length as well.
    EXPECT_EQ(read_sound(*made).size(), 2 * static_cast<std::size_t>(source_span(s).flicks / Time::per_sample_48k));
    std::filesystem::remove(*made);  // the program never deletes renders; the tests clean up after themselves
  }

  // The file opens, but a window starting at 4.8 s yields no samples, so this fails after reading.
  auto beyond = file(segment(0, 0.5, 5), clip, up, source, registry());
  ASSERT_FALSE(beyond);
  EXPECT_EQ(beyond.error().text(), "No sound in voice.wav there.");
  // Here there is no sound track, so it fails earlier, when the file's facts are read, and with
  // the other message.
  auto silent = file(segment(0, 0.5, 0), clip, up, checkout::testdata() / "media/frame_index_h264.mp4", registry());
  ASSERT_FALSE(silent);
  EXPECT_EQ(silent.error().text(), "No sound in frame_index_h264.mp4 to shift.");
  EXPECT_FALSE(testing_support::has_temporaries(cache_folder()));
}

}  // namespace
}  // namespace corvelin::render::pitch_shift
