/*
 * Checks the speech rules, the gain and peak arithmetic, and the edit that levels a project's
 * speech. The first tests call the rules directly on hand-made tracks and clips; the later ones
 * run the whole edit and compare the project and the notes it leaves. Projects come from
 * sound_project(), whose media items cover the roles the rules tell apart. Expected notes are
 * compared word for word, so changing a message or a number's format in the code means changing it
 * here.
 */
#include "core/editing/audio_levels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

#include "core/editing/edit_operations.h"
#include "core/model/testing/test_timeline.h"

namespace corvelin {
namespace {

using namespace test_timeline;

// "med_cam" a camera file, "med_scr" a screen recording, "med_mus" music, "med_fx" a sound effect.
Project sound_project(std::vector<Track> tracks) {
  // The media list is the same whatever tracks are passed, so a test that needs another file adds
  // it itself, as the one using "med_loud" does.
  Project p = timeline(std::move(tracks));
  p.media.push_back(MediaItem::with_id("med_cam", "/rec/camera.mov", MediaKind::video, MediaRole::camera));
  p.media.push_back(MediaItem::with_id("med_scr", "/rec/screen.mov", MediaKind::video, MediaRole::screen));
  p.media.push_back(MediaItem::with_id("med_mus", "/lib/song.mp3", MediaKind::audio, MediaRole::music));
  p.media.push_back(MediaItem::with_id("med_fx", "/lib/hit.wav", MediaKind::audio, MediaRole::sfx));
  return p;
}

// The default file is a camera recording, so such a clip counts as speech on any audio track,
// whatever the track's ripple mode.
Clip levelled(std::string id, double start, double duration, double level, double gain = 0,
              std::string media = "med_cam") {
  Clip c = media_clip(std::move(id), start, duration, std::move(media));
  c.audio = AudioProperties{};
  c.audio->normalizeTo = level;
  c.audio->gainDB = gain;
  return c;
}

// The rows vary the track and the file separately. A screen recording is speech only through its
// track, so it fails on "System audio" and on a following track; a camera file is speech through
// its role, even on "system AUDIO". The last two rows show that text on a speech track and a
// camera clip on a video track don't count.
TEST(AudioLevels, WhatIsSpeech) {
  // No tracks are needed: the rule takes the track as an argument and uses the project only to
  // look up the media item.
  const Project p = sound_project({});
  struct Case {
    Track track;
    Clip clip;
    bool speech;
  };
  const Case cases[] = {
      {audio("a", "System audio", RippleMode::cut), media_clip("c", 0, 1, "med_scr"), false},
      {audio("a", "system AUDIO", RippleMode::cut), media_clip("c", 0, 1, "med_cam"), true},
      {audio("a", "Mic", RippleMode::cut), media_clip("c", 0, 1, "med_scr"), true},
      {audio("a", "Mic", RippleMode::follow), media_clip("c", 0, 1, "med_scr"), false},
      {audio("a", "Music", RippleMode::follow), media_clip("c", 0, 1, "med_cam"), true},
      {audio("a", "Music", RippleMode::follow), media_clip("c", 0, 1, "med_gone"), false},
      {audio("a", "Mic", RippleMode::cut), text_clip("c", 0, 1), false},
      {video("v", "Camera", RippleMode::cut), media_clip("c", 0, 1, "med_cam"), false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(audio_levels::is_speech(c.clip, c.track, p), c.speech) << c.track.name << " " << c.clip.id;
}

TEST(AudioLevels, GainsLoudnessAndPeaks) {
  EXPECT_EQ(audio_levels::normalize_gain_db(-20, std::nullopt), std::nullopt);
  EXPECT_EQ(audio_levels::normalize_gain_db(-20, std::nan("")), 0.0);
  EXPECT_EQ(audio_levels::normalize_gain_db(-20, -26), 6.0);
  // The wanted gains here and in the next check are 40 and -40, so both ends of the 30 dB limit
  // are reached.
  EXPECT_EQ(audio_levels::normalize_gain_db(-20, -60), 30.0);
  EXPECT_EQ(audio_levels::normalize_gain_db(-20, 20), -30.0);

  AudioProperties audio;
  audio.normalizeTo = -20;
  audio.gainDB = 2;
  // -26 measured, 6 towards the target and 2 of the clip's own gain make -18.
  EXPECT_EQ(audio_levels::playback_loudness(audio, -26), -18.0);
  EXPECT_EQ(audio_levels::playback_loudness(audio, INFINITY), std::nullopt);
  EXPECT_EQ(audio_levels::playback_loudness(AudioProperties{}, -26), -26.0);
  // The peak of -2 rises by the same 6 and 2, giving 6. With the loudness unknown in the next
  // check, only the 2 is added and the peak is 0.
  EXPECT_EQ(audio_levels::levelled_peak(audio, MeasuredSound{-26, -2}), 6.0);
  EXPECT_EQ(audio_levels::levelled_peak(audio, MeasuredSound{NAN, -2}), 0.0) << "no loudness, no levelling gain";
  EXPECT_EQ(audio_levels::levelled_peak(audio, MeasuredSound{-26, NAN}), std::nullopt);
}

// The first row totals 40 s, and only the second clip takes the running sum past 20, so -16 wins.
// In the second row the first 20 s already reach half, so the lower level does.
TEST(AudioLevels, SpeechLevelIsTheWeightedMedian) {
  struct Case {
    std::vector<Clip> clips;
    double level;
  };
  // At 100 s this clip would outweigh the 40 s of the others and pull the third row to -30 if
  // muted clips were counted.
  Clip muted = levelled("m", 40, 100, -30);
  muted.audio->muted = true;
  // In the third row the first clip's level is -14 - 4 = -18, and it stands before the lower -20,
  // so the levels must be sorted before the sum is taken. The last two rows have no levelled clip
  // and fall back to the project's setting.
  const Case cases[] = {
      {{levelled("a", 0, 10, -20), levelled("b", 10, 30, -16)}, -16},
      {{levelled("a", 0, 20, -20), levelled("b", 20, 20, -16)}, -20},
      {{levelled("a", 0, 20, -14, -4), levelled("b", 20, 20, -20), muted}, -20},
      {{media_clip("plain", 0, 10, "med_cam")}, -23},
      {{}, -23},
  };
  for (const Case& c : cases) {
    Project p = sound_project({audio("mic", "Mic", RippleMode::cut, c.clips)});
    // Set to a value that no clip in the table has, so a result of -23 can only come from the
    // setting.
    p.settings.speechLoudness = -23;
    EXPECT_EQ(audio_levels::speech_level(p), c.level);
  }
}

TEST(AudioLevels, PlacedAudioAndSoloing) {
  ProjectSettings settings;
  settings.speechLoudness = -18;
  const Track mic = audio("a", "Mic", RippleMode::cut);
  const Track music = audio("b", "Music", RippleMode::follow);
  AudioProperties speech;
  speech.normalizeTo = -18;
  AudioProperties song;
  song.gainDB = -31;
  song.fadeOut = sec(2);
  AudioProperties hit;
  hit.gainDB = -15;
  // On the music track a screen recording would get nothing; the Mic track alone makes it speech.
  EXPECT_EQ(audio_levels::placed_audio(MediaRole::screen, mic, settings), speech) << "on a speech track";
  EXPECT_EQ(audio_levels::placed_audio(MediaRole::camera, music, settings), speech);
  EXPECT_EQ(audio_levels::placed_audio(MediaRole::music, music, settings), song);
  EXPECT_EQ(audio_levels::placed_audio(MediaRole::sfx, music, settings), hit);
  EXPECT_EQ(audio_levels::placed_audio(MediaRole::broll, music, settings), std::nullopt);
  // In raw mode even a voice file gets no settings at all, rather than settings without a target.
  settings.loudness = LoudnessMode::raw;
  EXPECT_EQ(audio_levels::placed_audio(MediaRole::other, music, settings), std::nullopt);

  Project p = sound_project({audio("a1", "Mic", RippleMode::cut), audio("a2", "Music", RippleMode::follow),
                             video("v1", "Camera", RippleMode::cut)});
  // Both flags are set against the outcome: the solo must be cleared on the audio track, while the
  // muted video track must come through unchanged.
  p.audioTracks[0].solo = true;
  p.videoTracks[0].muted = true;
  const Project none = audio_levels::soloing(p, {});
  EXPECT_TRUE(none.audioTracks[0].muted && none.audioTracks[1].muted);
  EXPECT_FALSE(none.audioTracks[0].solo);
  EXPECT_EQ(none.videoTracks, p.videoTracks);
  // Naming one track unmutes that one and mutes the other, though it was the one set to solo.
  const Project music_only = audio_levels::soloing(p, {"a2"});
  EXPECT_TRUE(music_only.audioTracks[0].muted);
  EXPECT_FALSE(music_only.audioTracks[1].muted);
}

// Clears the notes first, so that each call returns only its own and one context can serve several
// runs.
std::vector<std::string> normalize(Project& p, std::optional<std::map<std::string, MeasuredSound>> measured,
                                   EditContext& context) {
  context.notes.clear();
  EXPECT_TRUE(editing::normalize_speech(p, NormalizeSpeechArgs{std::move(measured)}, context));
  return context.notes;
}

const char* const kNoSpeech =
    "There are no speech clips to normalise: camera or voice sound, or clips on a take track like Mic.";

TEST(NormalizeSpeech, NoSpeech) {
  EditContext context;
  Project nothing = sound_project({});
  EXPECT_EQ(normalize(nothing, std::nullopt, context), std::vector<std::string>{kNoSpeech});
  Project music = sound_project({audio("a", "Music", RippleMode::follow, {media_clip("s", 0, 5, "med_mus")}),
                                 audio("b", "SFX", RippleMode::follow, {media_clip("h", 0, 1, "med_fx")})});
  const Project before = music;
  // An empty set of measurements must behave like none at all when there is no speech, and the
  // music and the effect must be left as they were.
  EXPECT_EQ(normalize(music, std::map<std::string, MeasuredSound>{}, context), std::vector<std::string>{kNoSpeech});
  EXPECT_EQ(music, before);
}

// Each clip on the Mic track stands for one path through the edit: a gain to reset, peaks needing
// both effects, a compressor already there, a limiter already there, and an animated gain. The
// test sets neither level nor ceiling, so the expected -20 and -1 are the ones the project comes
// with.
TEST(NormalizeSpeech, LevelsHoldsPeaksAndIsIdempotent) {
  // The target is already right, so only the gain of -3 makes this clip count as not levelled.
  Clip gained = levelled("g", 0, 5, -20, -3);
  Clip loud = media_clip("loud", 5, 5, "med_loud");
  Clip compressed = media_clip("comp", 10, 5, "med_loud");
  compressed.audio = AudioProperties{};
  compressed.audio->effects.push_back(Effect{"fx_own", "compressor", true, {}});
  Clip limited = media_clip("lim", 15, 5, "med_loud");
  limited.audio = AudioProperties{};
  limited.audio->effects.push_back(Effect{"fx_lim", "limiter", true, {}});
  Clip animated = media_clip("anim", 20, 5, "med_cam");
  // The animation doesn't keep the clip from being levelled; it is only reported in the notes.
  animated.keyframes["audio.gainDB"] = {Keyframe{sec(0), ParamValue::number(0)}};
  Project p = sound_project({audio("mic", "Mic", RippleMode::cut, {gained, loud, compressed, limited, animated}),
                             audio("mus", "Music", RippleMode::follow, {media_clip("s", 0, 5, "med_mus")})});
  p.media.push_back(MediaItem::with_id("med_loud", "/rec/loud.wav", MediaKind::audio, MediaRole::other));
  // For med_loud the levelling adds 6, and the peak of -2 becomes 4, over the ceiling of -1. For
  // med_cam it adds nothing, so the peak stays at -10 and those clips get no effects.
  const std::map<std::string, MeasuredSound> measured{{"med_loud", {-26, -2}}, {"med_cam", {-20, -10}}};

  EditContext context = EditContext::seeded(11);
  const std::vector<std::string> first = normalize(p, measured, context);
  for (const Clip& c : p.audioTracks[0].clips) {
    EXPECT_EQ(c.audio->normalizeTo, -20) << c.id;
    EXPECT_EQ(c.audio->gainDB, 0) << c.id;
  }
  EXPECT_EQ(p.audioTracks[1].clips[0].audio, std::nullopt) << "music is not speech";

  // A second context with the same seed yields the same identifiers. This fixes the order in which
  // they are drawn: compressor and limiter for "loud", then the limiter for "comp".
  EditContext ids = EditContext::seeded(11);
  const std::string fx1 = ids.make_id("fx"), fx2 = ids.make_id("fx"), fx3 = ids.make_id("fx");
  // The threshold is the level plus 6, so -20 gives -14.
  const std::vector<Effect> holders{
      Effect{fx1, "compressor", true, {{"ratio", ParamValue::number(3)}, {"threshold", ParamValue::number(-14)}}},
      Effect{fx2, "limiter", true, {{"ceiling", ParamValue::number(-1)}}}};
  EXPECT_EQ(p.audioTracks[0].clips[1].audio->effects, holders);
  EXPECT_EQ(p.audioTracks[0].clips[2].audio->effects,
            (std::vector<Effect>{compressed.audio->effects[0],
                                 Effect{fx3, "limiter", true, {{"ceiling", ParamValue::number(-1)}}}}));
  // The clip's predicted peak is 4 as well, but its own limiter is enough for it to be left alone
  // and out of the note.
  EXPECT_EQ(p.audioTracks[0].clips[3].audio->effects, limited.audio->effects);
  EXPECT_EQ(first, (std::vector<std::string>{
                       "Levelled to -20 LUFS, 2 speech clips would peak at up to +4.0 dBTP, over the -1 dBTP ceiling, "
                       "so they have a compressor and a limiter holding their peaks under -1 dBFS (loud, comp). "
                       "They're in each clip's audio effects: remove them to hear it as it was.",
                       "1 speech clip keeps its gain animation, which plays on top of the level."}));

  const Project once = p;
  // The measurements still predict a peak of 4, so it is the limiters added by the first run that
  // stop a second set. The animation note comes again because it describes the project, not a
  // change.
  const std::vector<std::string> second = normalize(p, measured, context);
  EXPECT_EQ(p, once);
  EXPECT_EQ(second,
            (std::vector<std::string>{"Every speech clip is already at -20 LUFS with no gain.",
                                      "1 speech clip keeps its gain animation, which plays on top of the level."}));
}

// All three tracks carry the same camera sound, so the difference in outcome comes only from the
// lock and the mute.
TEST(NormalizeSpeech, LockedAndMutedTracksAndOneClip) {
  Track locked = audio("a1", "Voice", RippleMode::cut, {media_clip("v", 0, 5, "med_cam")});
  locked.locked = true;
  Track muted = audio("a2", "Mic 2", RippleMode::cut, {media_clip("m", 0, 5, "med_cam")});
  muted.muted = true;
  Project p = sound_project({locked, muted, audio("a3", "Mic", RippleMode::cut, {media_clip("c", 0, 5, "med_cam")})});
  // Fractional and whole values together check both number forms in the note: "-23.5" and "-2".
  p.settings.speechLoudness = -23.5;
  p.settings.truePeakCeiling = -2;
  EditContext context;
  const std::vector<std::string> notes =
      normalize(p, std::map<std::string, MeasuredSound>{{"med_cam", {-40, -17}}}, context);
  // The locked clip doesn't even get empty audio settings, while the muted one below was levelled
  // and so has them.
  EXPECT_EQ(p.audioTracks[0].clips[0].audio, std::nullopt);
  EXPECT_TRUE(p.audioTracks[1].clips[0].audio->effects.empty()) << "muted tracks are not checked for peaks";
  EXPECT_EQ(notes, (std::vector<std::string>{
                       "Locked track \"Voice\" was left as it was.",
                       "Levelled to -23.5 LUFS, 1 speech clip would peak at -0.5 dBTP, over the -2 dBTP ceiling, so "
                       "it has a compressor and a limiter holding its peaks under -2 dBFS (c). They're in each clip's "
                       "audio effects: remove them to hear it as it was."}));
}

}  // namespace
}  // namespace corvelin
