/*
 * Checks how a clip's stored settings and keyframes combine at one moment, which voice chain
 * applies to the clip, and how a project loses its chains. Small builders make keyframes, effects,
 * clips and chains, so each test spells out only the values that matter to it. The resolver tests
 * mostly sample at 1 s, halfway along lanes that run from 0 to 2 s, which makes the expected
 * values simple midpoints. The chain tests compare addresses or whole projects, so a wrong source
 * or a stray change shows up.
 */
#include "core/clip_settings/clip_parameters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvelin {
namespace {

// Linear is the default, so a sample halfway between two number keyframes is their mean.
Keyframe kf(double seconds, ParamValue value, Interpolation interpolation = Interpolation::linear) {
  return Keyframe{Time::from_seconds(seconds), std::move(value), interpolation};
}

Effect effect(std::string id, std::string type, std::map<std::string, ParamValue> params = {}) {
  return Effect{std::move(id), std::move(type), true, std::move(params)};
}

// Replaces the clip's whole keyframe map and gives it no picture or sound settings; a test that
// needs stored values or effects sets them afterwards.
Clip clip_with(std::map<std::string, std::vector<Keyframe>> keyframes) {
  Clip c = Clip::create(ClipContent::media("med_a"), Time{}, Time::from_seconds(4));
  c.keyframes = std::move(keyframes);
  return c;
}

TEST(ClipIsWheelHue, OnlyHueKeysOfAColourWheelsEffect) {
  VideoProperties v;
  // Two effects share the id fxw on purpose. The lookup must stop at the first, the colour wheels;
  // if it took the later blur, the rows expected to be true would fail.
  v.effects = {effect("fxw", "colorWheels"), effect("fxh", "hsl"), effect("fxw", "blur")};
  struct Case {
    const char* path;
    bool hue;
  };
  const Case cases[] = {
      {"video.effects.fxw.shadowsHue", true},
      {"video.effects.fxw.midtonesHue", true},
      {"video.effects.fxw.highlightsHue", true},
      {"anything.effects.fxw.shadowsHue", true},  // the first piece is not looked at
      {"video.effects.fxw.shadowsAmount", false},
      {"video.effects.fxh.shadowsHue", false},  // an hsl hue is a plain number
      {"video.effects.fxnone.shadowsHue", false},
      {"video.effects.fxw.shadowsHue.x", false},  // the fourth piece keeps the further dots
      {"video.effect.fxw.shadowsHue", false},
      {"video.effects.fxw", false},
  };
  for (const Case& c : cases) EXPECT_EQ(clip_is_wheel_hue(v, c.path), c.hue) << c.path;
}

// At 1 s the opacity is halfway from 0 to 1, so 0.5, and amount is 10 + (30 - 10) / 2 = 20. The
// lanes for a missing effect, an unknown setting and the sound must neither fail nor leave a
// trace.
TEST(ClipResolvedVideo, LanesSetTheirSettingsAndIgnoreValuesOfTheWrongKind) {
  Clip c = clip_with({
      {"video.opacity", {kf(0, ParamValue::number(0)), kf(2, ParamValue::number(1))}},
      {"video.crop.left", {kf(0, ParamValue::string("wide"))}},
      {"video.transform.position", {kf(0, ParamValue::point({0, 0})), kf(2, ParamValue::point({1, 0.5}))}},
      {"video.transform.scale", {kf(0, ParamValue::point({1, 1}))}},
      {"video.transform.rotation", {kf(0, ParamValue::number(90))}},
      {"video.effects.fx1.amount", {kf(0, ParamValue::number(10)), kf(2, ParamValue::number(30))}},
      {"video.effects.fx1.label", {kf(0, ParamValue::string("A")), kf(2, ParamValue::string("B"))}},
      {"video.effects.fxmissing.amount", {kf(0, ParamValue::number(5))}},
      {"video.sharpness", {kf(0, ParamValue::number(5))}},
      {"audio.gainDB", {kf(0, ParamValue::number(-6))}},
  });
  VideoProperties stored;
  // These two values have lanes of the wrong kind. Setting them here shows that such a lane leaves
  // the clip's own value in place.
  stored.crop.left = 0.1;
  stored.transform.scale = 2;
  // The lane must overwrite amount, while radius has no lane and must survive. With the added
  // label the effect ends up with three parameters.
  stored.effects = {effect("fx1", "blur", {{"amount", ParamValue::number(1)}, {"radius", ParamValue::number(3)}})};
  c.video = stored;

  const VideoProperties v = clip_resolved_video(c, Time::from_seconds(1));
  EXPECT_DOUBLE_EQ(v.opacity, 0.5);
  EXPECT_EQ(v.crop.left, 0.1);      // a text keyframe leaves the number alone
  EXPECT_EQ(v.transform.scale, 2);  // so does a point
  EXPECT_EQ(v.transform.rotation, 90);
  EXPECT_EQ(v.transform.position, (Point{0.5, 0.25}));
  // Stops the test before the indexing below could run past the end, and shows that the lane for
  // fxmissing created no effect.
  ASSERT_EQ(v.effects.size(), 1u);
  EXPECT_EQ(v.effects[0].params.at("amount"), ParamValue::number(20));
  EXPECT_EQ(v.effects[0].params.at("radius"), ParamValue::number(3));
  EXPECT_EQ(v.effects[0].params.at("label"), ParamValue::string("A"));  // a key the effect lacked is added
  EXPECT_EQ(v.effects[0].params.size(), 3u);
  // Text has no value in between: label holds A until the next keyframe's time and turns to B
  // exactly there.
  EXPECT_EQ(clip_resolved_video(c, Time::from_seconds(2)).effects[0].params.at("label"), ParamValue::string("B"));

  // A clip without picture settings starts from the defaults.
  Clip bare = clip_with({{"video.opacity", {kf(0, ParamValue::number(0.25))}}});
  // Comparing the whole struct shows that the opacity lane changed nothing besides the opacity.
  VideoProperties expected;
  expected.opacity = 0.25;
  EXPECT_EQ(clip_resolved_video(bare, Time{}), expected);
}

// Both lanes run from 350 to 10. The wheel hue goes 20 degrees forward through 360, so its
// midpoint is 360, given as 0. The hsl hue is blended as a plain number: (350 + 10) / 2 = 180.
TEST(ClipResolvedVideo, WheelHuesGoTheShortWayRound) {
  Clip c = clip_with({
      {"video.effects.fxw.shadowsHue", {kf(0, ParamValue::number(350)), kf(2, ParamValue::number(10))}},
      {"video.effects.fxh.redHue", {kf(0, ParamValue::number(350)), kf(2, ParamValue::number(10))}},
  });
  c.video = VideoProperties{};
  c.video->effects = {effect("fxw", "colorWheels"), effect("fxh", "hsl")};
  const VideoProperties v = clip_resolved_video(c, Time::from_seconds(1));
  EXPECT_EQ(v.effects[0].params.at("shadowsHue"), ParamValue::number(0));
  EXPECT_EQ(v.effects[1].params.at("redHue"), ParamValue::number(180));
}

TEST(ClipResolvedAudio, GainAndSoundEffects) {
  Clip c = clip_with({
      {"audio.gainDB", {kf(0, ParamValue::number(-12)), kf(2, ParamValue::number(0))}},
      {"audio.effects.fxc.threshold", {kf(0, ParamValue::number(-30))}},
      {"audio.effects.fxc", {kf(0, ParamValue::number(1))}},
      {"video.opacity", {kf(0, ParamValue::number(0))}},
  });
  // The optional must hold a value before its effects can be reached through the arrow.
  c.audio = AudioProperties{};
  c.audio->effects = {effect("fxc", "compressor")};
  const AudioProperties a = clip_resolved_audio(c, Time::from_seconds(1));
  EXPECT_DOUBLE_EQ(a.gainDB, -6);
  // The map must hold threshold and nothing else: the lane "audio.effects.fxc" names no key, so it
  // may not add a parameter.
  EXPECT_EQ(a.effects[0].params, (std::map<std::string, ParamValue>{{"threshold", ParamValue::number(-30)}}));

  Clip text_gain = clip_with({{"audio.gainDB", {kf(0, ParamValue::string("loud"))}}});
  EXPECT_EQ(clip_resolved_audio(text_gain, Time{}), AudioProperties{});
}

// Keeps the steps in the order given and leaves their other fields at the defaults.
VoiceChain chain(std::vector<std::pair<VoiceStepKind, bool>> steps) {
  VoiceChain c;
  for (auto [kind, enabled] : steps) {
    VoiceStep s;
    s.type = kind;
    s.enabled = enabled;
    c.steps.push_back(s);
  }
  return c;
}

// The checks compare pointers, since the functions lend out the chain stored in the track or clip;
// an equal copy would not pass.
TEST(VoiceChainEffective, TheClipsOwnChainWinsEvenWhenEmpty) {
  Track track;
  track.kind = TrackKind::audio;
  track.voiceChain = chain({{VoiceStepKind::denoise, true}});
  Clip clip = Clip::create(ClipContent::media("med_a"), Time{}, Time::from_seconds(1));

  EXPECT_EQ(voice_chain_effective(&track, clip), &*track.voiceChain);
  EXPECT_EQ(voice_chain_effective(nullptr, clip), nullptr);
  ASSERT_NE(voice_chain_active_for(&track, clip, VoiceStepKind::denoise), nullptr);

  clip.audio = AudioProperties{};  // sound settings without a chain still fall back
  EXPECT_EQ(voice_chain_effective(&track, clip), &*track.voiceChain);

  // An empty chain is still a chain: it hides the track's enabled denoise step, so the lookup
  // below finds none.
  clip.audio->voiceChain = VoiceChain{};
  EXPECT_EQ(voice_chain_effective(&track, clip), &*clip.audio->voiceChain);
  EXPECT_EQ(voice_chain_active_for(&track, clip, VoiceStepKind::denoise), nullptr);

  // Re-synthesis bypasses denoise: active but not running.
  clip.audio->voiceChain = chain({{VoiceStepKind::auphonic, true}, {VoiceStepKind::denoise, true}});
  EXPECT_NE(voice_chain_active_for(nullptr, clip, VoiceStepKind::denoise), nullptr);
  EXPECT_EQ(voice_chain_running_for(nullptr, clip, VoiceStepKind::denoise), nullptr);
  EXPECT_NE(voice_chain_running_for(nullptr, clip, VoiceStepKind::auphonic), nullptr);
  Clip no_chain = Clip::create(ClipContent::media("med_a"), Time{}, Time::from_seconds(1));
  EXPECT_EQ(voice_chain_running_for(nullptr, no_chain, VoiceStepKind::auphonic), nullptr);
}

TEST(WithoutChains, CopiesOnlyWhenAnAudioChainIsActive) {
  // Builds a fresh project on each call, so each variant below can switch on a single step without
  // affecting the others.
  auto project = [] {
    Project p = Project::create("Chains");
    Track v;
    v.kind = TrackKind::video;
    v.id = "v";
    Clip vc = Clip::create(ClipContent::media("med_a"), Time{}, Time::from_seconds(1));
    vc.audio = AudioProperties{};
    vc.audio->voiceChain = chain({{VoiceStepKind::leveler, true}});
    v.clips.push_back(vc);
    p.videoTracks.push_back(v);
    Track a;
    a.kind = TrackKind::audio;
    a.id = "a";
    a.voiceChain = chain({{VoiceStepKind::denoise, false}});
    Clip ac = Clip::create(ClipContent::media("med_a"), Time{}, Time::from_seconds(1));
    ac.audio = AudioProperties{};
    ac.audio->voiceChain = chain({{VoiceStepKind::eq, false}});
    a.clips.push_back(ac);
    // A second clip that is given no sound settings here, so the search and the removal also pass
    // over a clip without a chain of its own.
    a.clips.push_back(Clip::create(ClipContent::media("med_a"), Time::from_seconds(1), Time::from_seconds(1)));
    p.audioTracks.push_back(a);
    return p;
  };
  // Only disabled steps on the audio side; the video clip's active chain does not count.
  EXPECT_FALSE(without_chains(project()));

  Project on_track = project();
  // One enabled step is enough. In each variant the other audio chain stays disabled, yet it must
  // be removed as well.
  on_track.audioTracks[0].voiceChain->steps[0].enabled = true;
  Project on_clip = project();
  on_clip.audioTracks[0].clips[0].audio->voiceChain->steps[0].enabled = true;
  for (const Project& p : {on_track, on_clip}) {
    const std::optional<Project> stripped = without_chains(p);
    ASSERT_TRUE(stripped);
    EXPECT_FALSE(stripped->audioTracks[0].voiceChain);
    EXPECT_FALSE(stripped->audioTracks[0].clips[0].audio->voiceChain);
    EXPECT_EQ(stripped->videoTracks, p.videoTracks);  // the video clip keeps its chain
    // Only the two chains are reset, so the comparison also proves that the clip's sound settings
    // remain and that the rest of the project is unchanged.
    Project expected = p;
    expected.audioTracks[0].voiceChain.reset();
    expected.audioTracks[0].clips[0].audio->voiceChain.reset();
    EXPECT_EQ(*stripped, expected);
  }
}

}  // namespace
}  // namespace corvelin
