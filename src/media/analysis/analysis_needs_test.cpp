/*
 * Builds small projects in memory, runs the needs computation and the settings derivation on them,
 * and compares the results with expected values. The item, clip and track helpers each take their
 * argument by value and return a changed copy, so a case nests them to stack one property on
 * another. A case's project goes through the needs call, and the resulting list is flattened to
 * one line of text, so a single string comparison covers order, variants and priorities together.
 * The two shorter tests check the choice of speech tracks and the settings derived from a need. No
 * media file is opened, because the computation reads only the project and the settings.
 */
#include "media/analysis/analysis_needs.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/json/enum_words.h"
#include "core/model/project.h"
#include "core/model/testing/test_timeline.h"

namespace corvelin {
namespace {

// --- Media and clips of the cases.

MediaItem needs_item(std::string id, MediaKind kind, MediaRole role, bool has_video, bool has_audio) {
  // Width and height are not set here. The proxy test demands both, so an item from this helper
  // asks for no proxy until a case gives it two sizes.
  MediaItem item = MediaItem::with_id(std::move(id), "/media/x", kind, role);
  item.hasVideo = has_video;
  item.hasAudio = has_audio;
  return item;
}

// The size sits exactly on the default proxy box. The test there is "greater than", so a camera in
// the other cases adds no proxy to the expected text, while one more pixel on either side would.
MediaItem needs_camera(std::string id) {
  MediaItem item = needs_item(std::move(id), MediaKind::video, MediaRole::camera, true, true);
  item.width = 1920;
  item.height = 1080;
  return item;
}
// Without audio and without the camera role, a screen item asks for thumbnails alone. A spotlight
// or a clip behind the subject gives it no matte; only a cut-out that is turned on does.
MediaItem needs_screen(std::string id) {
  return needs_item(std::move(id), MediaKind::video, MediaRole::screen, true, false);
}
// The default role is not camera, so a transcript in the expected text comes from a speech track
// or from the item's own flag.
MediaItem needs_sound(std::string id, MediaRole role = MediaRole::music) {
  return needs_item(std::move(id), MediaKind::audio, role, false, true);
}

// The id need not belong to an item of the project. Some cases use that for a clip whose medium is
// looked up and not found.
Clip needs_clip(std::string media_id) { return test_timeline::media_clip("c_" + media_id, 0, 1, std::move(media_id)); }

// The flag is the cut-out's own, not the clip's. A cut-out that is off still carries its mode,
// which a format override or a camera effect can bring into play. The video properties are made
// only when absent, so a property set by an inner helper survives.
Clip with_cutout(Clip clip, CutoutMode mode, bool enabled = true) {
  if (!clip.video) clip.video.emplace();
  Cutout cutout;
  cutout.mode = mode;
  cutout.enabled = enabled;
  clip.video->cutout = cutout;
  return clip;
}
Clip with_spotlight(Clip clip) {
  if (!clip.video) clip.video.emplace();
  clip.video->spotlight = Spotlight{};
  return clip;
}
// The kind matters: a dolly zoom on a camera medium asks for a matte, a push does not.
Clip with_camera_move(Clip clip, CameraMoveKind kind) {
  if (!clip.video) clip.video.emplace();
  CameraMove move;
  move.move = kind;
  clip.video->cameraMove = move;
  return clip;
}
// Here the flag is the clip's own. A clip that is off puts nothing behind the subject, yet it
// still counts as a use of its medium.
Clip behind_subject(Clip clip, bool enabled = true) {
  clip.depth = Depth::behindSubject;
  clip.enabled = enabled;
  return clip;
}

// Steps keep their default values apart from the type, and the expected voices rely on such a step
// counting as enabled.
VoiceChain needs_chain(std::vector<VoiceStepKind> kinds) {
  VoiceChain chain;
  for (VoiceStepKind kind : kinds) {
    VoiceStep step;
    step.type = kind;
    chain.steps.push_back(step);
  }
  return chain;
}
// Empty kinds leave the clip without a chain of its own, which is different from giving it an
// empty one: the track's chain then applies to the clip. The isolation is written on each call, so
// leaving it out sets it to zero.
Clip with_voice(Clip clip, std::vector<VoiceStepKind> kinds, double isolation = 0) {
  if (!clip.audio) clip.audio.emplace();
  if (!kinds.empty()) clip.audio->voiceChain = needs_chain(std::move(kinds));
  clip.audio->voiceIsolation = isolation;
  return clip;
}

Track needs_video_track(std::vector<Clip> clips, std::string id = "v1") {
  return test_timeline::video(std::move(id), "Camera", RippleMode::cut, std::move(clips));
}
// The default name passes the speech test, so a medium played on such a track gets a transcript.
// Cases that want a rejected track pass another name.
Track needs_audio_track(std::vector<Clip> clips, std::string id = "a1", std::string name = "Mic", bool muted = false) {
  Track t = test_timeline::audio(std::move(id), std::move(name), RippleMode::cut, std::move(clips));
  t.muted = muted;
  return t;
}

// The order of the media list shows in the expected text: needs follow it within the media in use,
// and again within the rest.
Project needs_project(std::vector<MediaItem> media, std::vector<Track> tracks) {
  Project p = test_timeline::timeline(std::move(tracks));
  p.media = std::move(media);
  return p;
}

// "a thumbnails U, a matte:person U, b isolatedVoice:wpe B": each need's media, kind, variant and priority
// (U utility, B background).
std::string needs_text(const std::vector<AnalysisNeedsNeed>& needs) {
  // A priority other than the two known ones prints a question mark, which no expected text holds,
  // so it fails the comparison instead of passing unseen.
  std::string out;
  for (const AnalysisNeedsNeed& need : needs) {
    if (!out.empty()) out += ", ";
    out += need.media_id + " " + std::string(word_of(need.kind));
    if (need.matte_mode) out += ":" + std::string(word_of(*need.matte_mode));
    if (need.voice_model) out += ":" + std::string(word_of(*need.voice_model));
    out += need.priority == Qos::utility ? " U" : need.priority == Qos::background ? " B" : " ?";
  }
  return out;
}

// The project comes from a function, so it is built inside the loop under the trace that names the
// case.
struct NeedsCase {
  const char* name;
  std::function<Project()> make;
  std::string expected;
};

TEST(AnalysisNeeds, NeedsOfSmallTimelines) {
  using K = VoiceStepKind;
  const std::vector<NeedsCase> cases = {
      {"an empty project needs nothing", [] { return needs_project({}, {}); }, ""},
      {"muted audio tracks carry no speech: only the camera's own transcript",
       [] {
         // Muting takes the track out of the speech list but not out of use, so both media stay at
         // utility. "m" has neither the camera role nor a flag and gets no transcript; "c" gets
         // one by its role.
         return needs_project({needs_sound("m", MediaRole::other), needs_camera("c")},
                              {needs_audio_track({needs_clip("m"), needs_clip("c")}, "a1", "Mic", true)});
       },
       "m waveform U, m loudness U, c thumbnails U, c waveform U, c loudness U, c transcript U"},
      {"a track the speech test rejects is speech while no unmuted track passes",
       [] { return needs_project({needs_sound("m")}, {needs_audio_track({needs_clip("m")}, "a1", "System audio")}); },
       "m waveform U, m loudness U, m transcript U"},
      {"and is not once one passes",
       [] {
         // The second track holds no clips. Its passing the speech test is enough to end the
         // fallback, so the first track stops counting as speech.
         return needs_project({needs_sound("m")}, {needs_audio_track({needs_clip("m")}, "a1", "System audio"),
                                                   needs_audio_track({}, "a2", "Mic")});
       },
       "m waveform U, m loudness U"},
      {"unused media come last at background; a transcript asked for by the item is utility; no proxy, matte "
       "or voice",
       [] {
         // The flag lifts only the transcript: "s" keeps its waveform and loudness at background.
         // "big" is wider than the proxy box and a camera, but the needs of an unused item end
         // before proxy, mattes and voices. A flag of false on "t" asks for nothing, as an unset
         // one would.
         MediaItem asked = needs_sound("s");
         asked.transcribe = true;
         MediaItem big = needs_camera("big");
         big.width = 3840;
         MediaItem shut = needs_sound("t");
         shut.transcribe = false;
         MediaItem used = needs_screen("u");
         return needs_project(
             {big, asked, shut, used},
             {needs_video_track({needs_clip("u"), behind_subject(test_timeline::clip_of("solid", 0, 1))})});
       },
       "u thumbnails U, big thumbnails B, big waveform B, big loudness B, big transcript B, s waveform B, "
       "s loudness B, s transcript U, t waveform B, t loudness B"},
      {"a layout track in the video list counts only as a use; look tracks and unknown media not at all",
       [] {
         // The clip of "s" lies on a zoom track, which is in neither list the needs walk through,
         // so "s" stays unused and comes last.
         Project p = needs_project({needs_screen("s"), needs_camera("c")},
                                   {needs_video_track({needs_clip("nobody")}),
                                    test_timeline::zoom_track("z1", RippleMode::cut, {needs_clip("s")})});
         // A look kind kept in the video list, as a file may hold it.
         Track layout =
             test_timeline::layout_track("l1", RippleMode::cut, {with_cutout(needs_clip("c"), CutoutMode::person)});
         // The visit marks "c" as used before it looks at the track's kind. The kind is neither
         // video nor audio, so the cut-out on the clip is not read and no matte follows.
         p.videoTracks.push_back(layout);
         return p;
       },
       "c thumbnails U, c waveform U, c loudness U, c transcript U, s thumbnails B"},
      {"a disabled clip behind the subject puts nothing behind",
       [] {
         // "x" has no item, which by itself would not matter: depth is checked before the medium
         // is looked up. Only the clip being disabled keeps "c" from needing a matte.
         return needs_project({needs_camera("c")}, {needs_video_track({needs_clip("c")}),
                                                    needs_video_track({behind_subject(needs_clip("x"), false)}, "v2")});
       },
       "c thumbnails U, c waveform U, c loudness U, c transcript U"},
      {"an enabled one mattes every camera medium on a video track, not one only heard",
       [] {
         // The solid plays no media and still puts something behind. "d" is a camera but is played
         // on an audio track alone, and "s" is on a video track but is no camera, so only "c" gets
         // the matte.
         return needs_project({needs_camera("c"), needs_camera("d"), needs_screen("s")},
                              {needs_video_track({needs_clip("c"), needs_clip("s")}),
                               needs_video_track({behind_subject(test_timeline::clip_of("solid", 0, 1))}, "v2"),
                               needs_audio_track({needs_clip("d")})});
       },
       "c thumbnails U, c waveform U, c loudness U, c transcript U, c matte:personAndProps U, "
       "d thumbnails U, d waveform U, d loudness U, d transcript U, s thumbnails U"},
      {"a disabled cut-out that a format override turns on needs its mode",
       [] {
         // One override that turns the cut-out on is enough, and the "square" override that turns
         // it off does not cancel it. On "t" both the cut-out and its override are off, so no mode
         // is noted.
         Clip clip = with_cutout(needs_clip("s"), CutoutMode::person, false);
         clip.video->formatOverrides["portrait"].cutout = true;
         clip.video->formatOverrides["square"].cutout = false;
         Clip off = with_cutout(needs_clip("t"), CutoutMode::person, false);
         off.video->formatOverrides["portrait"].cutout = false;
         return needs_project({needs_screen("s"), needs_screen("t")}, {needs_video_track({clip, off})});
       },
       "s thumbnails U, s matte:person U, t thumbnails U"},
      {"a spotlight asks for the cut-out's mode, or the person and props without one; a dolly zoom too",
       [] {
         // "a" takes the mode of a cut-out that is itself off, since the effect reads only the
         // mode. "s" has a spotlight too, but the effect counts for camera media alone.
         return needs_project(
             {needs_camera("a"), needs_camera("b"), needs_camera("d"), needs_camera("p"), needs_screen("s")},
             {needs_video_track(
                 {with_spotlight(with_cutout(needs_clip("a"), CutoutMode::person, false)),
                  with_spotlight(needs_clip("b")), with_camera_move(needs_clip("d"), CameraMoveKind::dollyZoom),
                  with_camera_move(needs_clip("p"), CameraMoveKind::push), with_spotlight(needs_clip("s"))})});
       },
       "a thumbnails U, a waveform U, a loudness U, a transcript U, a matte:person U, "
       "b thumbnails U, b waveform U, b loudness U, b transcript U, b matte:personAndProps U, "
       "d thumbnails U, d waveform U, d loudness U, d transcript U, d matte:personAndProps U, "
       "p thumbnails U, p waveform U, p loudness U, p transcript U, s thumbnails U"},
      {"both modes on one medium give two mattes, person first",
       [] {
         // The clips come in the reverse of the expected order. Modes are kept as bits, so the
         // order of the mattes does not depend on the order of the clips.
         return needs_project({needs_screen("s")},
                              {needs_video_track({with_cutout(needs_clip("s"), CutoutMode::personAndProps),
                                                  with_cutout(needs_clip("s"), CutoutMode::person)})});
       },
       "s thumbnails U, s matte:person U, s matte:personAndProps U"},
      {"an enabled re-synthesis step silences de-reverb and denoise but not the isolation slider",
       [] {
         return needs_project(
             {needs_sound("a"), needs_sound("b")},
             {needs_audio_track({with_voice(needs_clip("a"), {K::auphonic, K::deReverb, K::denoise}, 0.5),
                                 with_voice(needs_clip("b"), {K::auphonic, K::deReverb, K::denoise})})});
       },
       "a waveform U, a loudness U, a transcript U, a isolatedVoice U, "
       "b waveform U, b loudness U, b transcript U"},
      {"isolation counts only where denoise does not run; de-reverb and denoise make three voices",
       [] {
         // "a" and "b" have no chain and take the track's. "c" and "d" bring their own, which
         // replaces the track's instead of adding to it: "c" runs denoise alone, so its 0.8 is
         // ignored, while "d" runs de-reverb alone, so its 0.4 still asks for the isolated voice.
         Track track = needs_audio_track({with_voice(needs_clip("a"), {}, 0.3), needs_clip("b"),
                                          with_voice(needs_clip("c"), {K::denoise}, 0.8),
                                          with_voice(needs_clip("d"), {K::deReverb}, 0.4)});
         track.voiceChain = needs_chain({K::deReverb, K::denoise});
         return needs_project({needs_sound("a"), needs_sound("b"), needs_sound("c"), needs_sound("d")}, {track});
       },
       "a waveform U, a loudness U, a transcript U, a isolatedVoice:deepFilterNet3 U, a isolatedVoice:wpe U, "
       "a isolatedVoice:wpeDeepFilterNet3 U, "
       "b waveform U, b loudness U, b transcript U, b isolatedVoice:deepFilterNet3 U, b isolatedVoice:wpe U, "
       "b isolatedVoice:wpeDeepFilterNet3 U, "
       "c waveform U, c loudness U, c transcript U, c isolatedVoice:deepFilterNet3 U, "
       "d waveform U, d loudness U, d transcript U, d isolatedVoice U, d isolatedVoice:wpe U"},
      {"no proxy without both sizes, at the box, or for an image; one past the box on either side",
       [] {
         // 4000 is past the box, but the height is unknown, so no proxy is asked for.
         MediaItem no_height = needs_screen("n");
         no_height.width = 4000;
         MediaItem at_box = needs_screen("f");
         at_box.width = 1920;
         at_box.height = 1080;
         MediaItem wide = at_box;
         wide.id = "w";
         wide.width = 1921;
         MediaItem tall = at_box;
         tall.id = "t";
         tall.height = 1081;
         // The image is far past the box on both sides, yet proxies and mattes are for video only.
         // Its thumbnails come from its kind, as it has no video stream.
         MediaItem still = needs_item("i", MediaKind::image, MediaRole::image, false, false);
         still.width = 5000;
         still.height = 5000;
         std::vector<Clip> clips;
         // Each item is put in use with a cut-out, so a missing proxy is not due to an unused
         // item, and the text also shows the proxy ahead of the matte.
         for (const char* id : {"n", "f", "w", "t", "i"})
           clips.push_back(with_cutout(needs_clip(id), CutoutMode::person));
         return needs_project({no_height, at_box, wide, tall, still}, {needs_video_track(clips)});
       },
       "n thumbnails U, n matte:person U, f thumbnails U, f matte:person U, w thumbnails U, w proxy U, "
       "w matte:person U, t thumbnails U, t proxy U, t matte:person U, i thumbnails U"},
      {"an undecodable video needs a converted copy first; an item without video or audio needs nothing",
       [] {
         // With no tracks, the needs are at background. The codec counts only on an item with
         // video, so the sound with the same value asks for no converted copy.
         MediaItem odd = needs_screen("o");
         odd.undecodableCodec = "ap4h";
         MediaItem sound_only = needs_sound("s");
         sound_only.undecodableCodec = "ap4h";
         return needs_project({odd, sound_only, needs_item("e", MediaKind::video, MediaRole::other, false, false)}, {});
       },
       "o converted B, o thumbnails B, s waveform B, s loudness B"},
      {"ids are told apart past their first bytes and by their length",
       [] {
         // The two long ids share their first 12 bytes, the part the index keeps in its slot, and
         // their length, so only the full comparison is sure to part them. "x" and "x" with a zero
         // byte have the same zero-padded head and differ in size, 1 against 2. The explicit
         // length is needed because a plain literal would end at the zero byte.
         return needs_project({needs_screen("a_long_media_identifier_1"), needs_screen("a_long_media_identifier_2"),
                               needs_screen("x"), needs_screen(std::string("x\0", 2))},
                              {needs_video_track({needs_clip("a_long_media_identifier_2"), needs_clip("x"),
                                                  needs_clip("a_long_media_identifier_")})});
       },
       "a_long_media_identifier_2 thumbnails U, x thumbnails U, a_long_media_identifier_1 thumbnails B, "
       "x" +
           std::string(1, '\0') + " thumbnails B"},
      {"items sharing an id are each listed and share the timeline's facts",
       [] {
         // Both items find the same facts, but each is judged by its own streams. The first has no
         // audio, so the denoise noted from the audio track gives a voice only to the twin, while
         // the matte is listed for both.
         MediaItem twin = needs_screen("s");
         twin.hasAudio = true;
         return needs_project({needs_screen("s"), twin},
                              {needs_video_track({with_cutout(needs_clip("s"), CutoutMode::person)}),
                               needs_audio_track({with_voice(needs_clip("s"), {K::denoise})})});
       },
       "s thumbnails U, s matte:person U, s thumbnails U, s waveform U, s loudness U, s transcript U, "
       "s matte:person U, s isolatedVoice:deepFilterNet3 U"},
  };
  for (const NeedsCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(needs_text(AnalysisNeeds::needs(c.make(), AnalysisSettings{})), c.expected);
  }
}

TEST(AnalysisNeeds, SpeechTracksFallBackToEveryUnmutedAudioTrack) {
  struct Case {
    std::vector<Track> tracks;
    std::vector<std::string> expected;
  };
  // This track fails the speech test in the cases below, so it is listed only when no unmuted
  // track passes.
  Track follow = needs_audio_track({}, "a3", "Music");
  follow.rippleMode = RippleMode::follow;
  // In the third case neither track passes, so both are returned. In the fourth "a2" and "a4"
  // pass, and "a1" and "a3" drop out. In the last the passing track is muted and does not count,
  // so the fallback returns "a3".
  const std::vector<Case> cases = {
      {{}, {}},
      {{needs_audio_track({}, "a1", "Mic", true)}, {}},
      {{needs_audio_track({}, "a1", "SYSTEM AUDIO"), follow}, {"a1", "a3"}},
      {{needs_audio_track({}, "a1", "System audio"), needs_audio_track({}, "a2", "Mic"), follow,
        needs_audio_track({}, "a4", "Voice")},
       {"a2", "a4"}},
      {{needs_audio_track({}, "a1", "Mic", true), follow}, {"a3"}},
  };
  for (const Case& c : cases) EXPECT_EQ(AnalysisNeeds::speech_track_ids(needs_project({}, c.tracks)), c.expected);
}

TEST(AnalysisNeeds, SettingsDifferOnlyWhereTheNeedAsks) {
  const AnalysisSettings base;
  // The kind is the same for voice needs too, because the derivation looks only at the mode and
  // the voice model.
  auto need = [](std::optional<CutoutMode> mode, std::optional<VoiceModel> voice) {
    return AnalysisNeedsNeed{"m", Qos::utility, mode, voice, AnalysisKind::matte};
  };
  // A need that names a value the base already has gives none, just like a need that names
  // nothing. The second and third lines therefore also pin the defaults: props on, and the plain
  // voice model.
  EXPECT_EQ(AnalysisNeedsNeed::settings(need(std::nullopt, std::nullopt), base), std::nullopt);
  EXPECT_EQ(AnalysisNeedsNeed::settings(need(CutoutMode::personAndProps, std::nullopt), base), std::nullopt);
  EXPECT_EQ(AnalysisNeedsNeed::settings(need(std::nullopt, VoiceModel::voice), base), std::nullopt);

  const std::optional<AnalysisSettings> person =
      AnalysisNeedsNeed::settings(need(CutoutMode::person, std::nullopt), base);
  ASSERT_TRUE(person);
  AnalysisSettings expected = base;
  expected.matte_props = false;
  EXPECT_EQ(*person, expected);

  // With props off in the base the outcome swaps: person now changes nothing, and person with
  // props gives a copy. The result depends on the base passed in, not on the defaults.
  AnalysisSettings no_props = base;
  no_props.matte_props = false;
  EXPECT_EQ(AnalysisNeedsNeed::settings(need(CutoutMode::person, std::nullopt), no_props), std::nullopt);
  const std::optional<AnalysisSettings> props =
      AnalysisNeedsNeed::settings(need(CutoutMode::personAndProps, std::nullopt), no_props);
  ASSERT_TRUE(props);
  EXPECT_EQ(*props, base);

  // These are the models that differ from the default, so each must give a copy in which only the
  // voice model has changed.
  for (VoiceModel model :
       {VoiceModel::highQualityVoice, VoiceModel::deepFilterNet3, VoiceModel::wpe, VoiceModel::wpeDeepFilterNet3}) {
    SCOPED_TRACE(word_of(model));
    const std::optional<AnalysisSettings> derived = AnalysisNeedsNeed::settings(need(std::nullopt, model), base);
    ASSERT_TRUE(derived);
    AnalysisSettings want = base;
    want.voice_model = model;
    EXPECT_EQ(*derived, want);
  }
  // The settings for a de-reverb need must equal those the settings type makes itself, so that
  // both ways name the same analysis.
  EXPECT_EQ(AnalysisNeedsNeed::settings(need(std::nullopt, VoiceModel::wpe), base), AnalysisSettings::dereverb(base));
}

}  // namespace
}  // namespace corvelin
