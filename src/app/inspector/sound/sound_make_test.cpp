/*
 * Compares the edits that make returns in printed form, and checks which tracks or clips a held
 * gain slider reaches. The fixture project has an open speech track, a music track and a locked
 * speech track, and each test adjusts its own copy before calling make. No edit is applied here:
 * the expectations are about which commands are produced, in which order, and which clips are
 * passed over.
 */
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "app/inspector/live/hold.h"
#include "app/inspector/sound/held_gain.h"
#include "app/inspector/sound_edit.h"
#include "app/inspector/testing/edit_outcome.h"
#include "core/commands/edit_command.h"
#include "core/json/writer.h"
#include "core/model/project.h"
#include "core/model/testing/test_timeline.h"

namespace corvelin::app::inspector::sound::sound_make_test {
namespace {

using namespace test_timeline;

// The fresh AudioProperties also drops any sound settings the clip had, so the gain is the one
// thing set.
Clip gained(Clip clip, double gain) {
  clip.audio = AudioProperties{};
  clip.audio->gainDB = gain;
  return clip;
}

Effect effect(std::string id, std::string type, std::map<std::string, ParamValue> params) {
  Effect e;
  e.id = std::move(id);
  e.type = std::move(type);
  e.params = std::move(params);
  return e;
}

// A clip levelled to -20 LUFS carrying the peak holders the levelling adds (limiter at the project's -1 dBTP
// ceiling, 3:1 compressor at -14) and an EQ of the person's own.
Clip levelled(std::string id, double start) {
  Clip clip = gained(media_clip(std::move(id), start, 2), 0);
  clip.audio->normalizeTo = -20.0;
  // The order counts: a test below reaches the compressor as effects[1], and the removals are
  // expected in this order.
  clip.audio->effects = {
      effect("lim", "limiter", {{"ceiling", ParamValue::number(-1)}}),
      effect("cmp", "compressor", {{"ratio", ParamValue::number(3)}, {"threshold", ParamValue::number(-14)}}),
      effect("eq", "eq", {{"gain", ParamValue::number(2)}}),
  };
  return clip;
}

// "Mic" (speech) with three clips, "Music" with one bare clip, and a locked speech track "Booth".
Project fixture() {
  // The three gains on "Mic" test the tolerance of 1e-9 dB: the second is 1e-10 away from -3 and
  // passes as equal, the third is 0.1 away. The music clip has no sound settings at all.
  Project p =
      test_timeline::timeline({audio("mic", "Mic", RippleMode::cut,
                                     {gained(media_clip("a", 0, 2), -3), gained(media_clip("b", 2, 2), -3.0000000001),
                                      gained(media_clip("c", 4, 2), -2.9)}),
                               audio("music", "Music", RippleMode::follow, {media_clip("m", 0, 6)}),
                               audio("booth", "Booth", RippleMode::cut, {levelled("l", 0)})});
  p.audioTracks[2].locked = true;
  return p;
}

using testing_support::outcome;

// The number is a position in Targets::sound_tracks, not in the project's own list of tracks.
SoundControl level(std::uint8_t i) { return SoundControl{SoundControl::Level{i}}; }
const SoundControl kNormalise{SoundControl::NormaliseSpeech{}};

// Each case is one control with one value, including values of the wrong type and NaN, which must
// come back as errors and not as edits.
TEST(SoundMake, Levels) {
  Project p = fixture();
  p.audioTracks[2].locked = false;
  Targets targets;
  // "gone" names no track in the project, and position 3 lies past the end of this list: two
  // different ways to reach the same message.
  targets.sound_tracks = {"mic", "music", "gone"};
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The expected text is the edit's title and a colon, then each command as JSON closed by a
  // semicolon. A title with nothing after it means no commands, and "! " marks an error.
  const struct {
    SoundControl control;
    FieldInput value;
    std::string expected;
  } cases[] = {
      {level(0), FieldInput::number(-3),
       R"(Change Level: {"updateClip":{"clipID":"c","patch":{"audio":{"gainDB":-3}}}};)"},
      {level(1), FieldInput::number(0), "Change Level:"},  // no sound settings plays at 0 dB
      {level(1), FieldInput::number(1.5),
       R"(Change Level: {"updateClip":{"clipID":"m","patch":{"audio":{"gainDB":1.5}}}};)"},
      {level(2), FieldInput::number(0), "! That track has gone."},
      {level(3), FieldInput::number(0), "! That track has gone."},
      {level(0), FieldInput::text("-3"), "! That isn't a number."},
      {level(0), FieldInput::number(nan), "! That isn't a number."},
      {kNormalise, FieldInput::text("on"), "! That isn't on or off."},
      {kNormalise, FieldInput::flag(true), R"(Normalise Speech: {"normalizeSpeech":{}};)"},
      // The voice controls so far are answered by the commit path.
      {SoundControl{SoundControl::Voice{voice::VoiceControl{voice::VoiceControl::SaveToKit{}}}}, FieldInput::flag(true),
       ":"},
  };
  for (const auto& c : cases) EXPECT_EQ(outcome(make(p, targets, c.control, c.value)), c.expected) << c.control.mark();
}

// Clips x and y each have one peak holder altered in a different way. That holder must stay while
// the untouched one goes, and the EQ must stay on both.
TEST(SoundMake, StopNormalisingTakesOffOnlyTheUntouchedPeakHolders) {
  Project p = fixture();
  Clip moved = levelled("x", 6);
  // The levelling would have put the threshold at -20 + 6 = -14, so -10 marks the compressor as
  // changed by hand.
  std::get<double>(moved.audio->effects[1].params["threshold"].value) = -10;  // the compressor, by hand
  Clip animated = levelled("y", 8);
  // The ceiling still has its original value; an empty keyframe entry alone makes the limiter
  // count as changed.
  animated.keyframes["audio.effects.lim.ceiling"] = {};
  for (Clip* clip : {&moved, &animated}) p.audioTracks[0].clips.push_back(*clip);
  // Clips a, b and c are on the same open track but have no normalizeTo, so they produce no
  // commands. For each of the others, the target is cleared before its effect is removed.
  EXPECT_EQ(outcome(make(p, {}, kNormalise, FieldInput::flag(false))),
            R"(Stop Normalising Speech: {"updateClip":{"clipID":"x","patch":{"audio":{"normalizeTo":null}}}};)"
            R"( {"removeEffect":{"clipID":"x","effectID":"lim"}};)"
            R"( {"updateClip":{"clipID":"y","patch":{"audio":{"normalizeTo":null}}}};)"
            R"( {"removeEffect":{"clipID":"y","effectID":"cmp"}};)");
  // The locked Booth track's levelled clip is left alone either way; with only locked speech there is
  // nothing to level.
  Project locked = test_timeline::timeline({audio("booth", "Booth", RippleMode::cut, {levelled("l", 0)})});
  locked.audioTracks[0].locked = true;
  EXPECT_EQ(outcome(make(locked, {}, kNormalise, FieldInput::flag(true))), "Normalise Speech:");
  EXPECT_EQ(outcome(make(locked, {}, kNormalise, FieldInput::flag(false))), "Stop Normalising Speech:");
}

// A held gain lists tracks first, then clips, then the value being held. Which list is filled
// depends on the field alone, as the targets stay the same throughout.
TEST(SoundMake, HeldGain) {
  live::Hold hold;
  hold.value = -6;
  hold.targets.sounds = {"a", "b"};
  hold.targets.sound_tracks = {"mic", "music"};
  // Changes the field of the one shared hold, so each call replaces the field of the call before.
  auto held = [&](Field field) {
    hold.field = std::move(field);
    return held_gain(hold);
  };
  EXPECT_EQ(held(Field::Gain), (HeldGain{{}, {"a", "b"}, -6}));
  // TrackLevel covers every track in the targets, whereas a Level control picks out just one of
  // them.
  EXPECT_EQ(held(Field::TrackLevel), (HeldGain{{"mic", "music"}, {}, -6}));
  EXPECT_EQ(held(Field::sound(level(1))), (HeldGain{{"music"}, {}, -6}));
  // A position past the list still gives a held gain, only with no track or clip in it. That
  // differs from the empty result below, which is for fields that hold no gain.
  EXPECT_EQ(held(Field::sound(level(2))), (HeldGain{{}, {}, -6}));
  EXPECT_EQ(held(Field::sound(kNormalise)), std::nullopt);
  EXPECT_EQ(held(Field::SoundFadeIn), std::nullopt);
}

}  // namespace
}  // namespace corvelin::app::inspector::sound::sound_make_test
