/*
 * Checks the speech map from the inside out: word placement through clips, the choice of tracks,
 * the assembled map, the words of one clip, the context helpers and voice breaks. Most tests are
 * tables whose rows hold the input and the expected outcome, often written as one line of text,
 * and the row's name is printed on failure. Tracks, clips and transcripts come from the shared
 * fixture helpers. Expected texts list words in timeline order with their clip and their seconds.
 */
#include "api/ops/transcript/transcript_tools.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "api/testing/transcript_fixture.h"
#include "core/model/project.h"

namespace corvelin {
namespace {

using namespace test_timeline;
using namespace transcript_fixture;

// The pointers lead into the vector passed in, which has to outlive them.
std::vector<const Clip*> pointers(const std::vector<Clip>& clips) {
  std::vector<const Clip*> out;
  for (const Clip& c : clips) out.push_back(&c);
  return out;
}

std::string ranges_text(const std::vector<TimeRange>& ranges) {
  std::string out;
  for (const TimeRange& r : ranges) out += (out.empty() ? "" : ", ") + seconds_of(r.start) + "-" + seconds_of(r.end());
  return out;
}

// Each word lasts one second and they touch, so a share in seconds is also the fraction of the
// word that is heard.
const Transcript kThreeWords = transcript({{"alpha", 1, 2}, {"beta", 2, 3}, {"gamma", 3, 4}});

TEST(SpeechPlacements, EachWordGoesWhereMostOfItIsHeard) {
  struct Case {
    const char* name;
    Transcript words;
    std::vector<Clip> clips;
    const char* expected;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The numbers of a piece are its timeline start, its length and its media start. In the first
  // row c1 plays media 0-2.4, so beta has 0.4 there and 0.6 in c2: c2 is home and 0.4 is too
  // little for a second place. In the tie both have 0.5; c1 wins as the earlier clip, and c2 gets
  // nothing because exactly half is not more than half. A media start of 1.4 leaves 0.6 of alpha,
  // which is kept; 1.6 leaves 0.4, which is dropped.
  const std::vector<Case> cases = {
      {"a straddling word goes to the clip playing more of it",
       kThreeWords,
       {piece("c1", 0, 2.4, 0), piece("c2", 2.4, 2.6, 2.4)},
       "alpha c1 1-2, beta c2 2.4-3, gamma c2 3-4"},
      {"an exact tie goes to the earlier clip",
       kThreeWords,
       {piece("c1", 0, 2.5, 0), piece("c2", 2.5, 2.5, 2.5)},
       "alpha c1 1-2, beta c1 2-2.5, gamma c2 3-4"},
      {"earlier means earlier on the timeline, not in the list",
       kThreeWords,
       {piece("c2", 2.5, 2.5, 2.5), piece("c1", 0, 2.5, 0)},
       "alpha c1 1-2, beta c1 2-2.5, gamma c2 3-4"},
      {"a repeated stretch places the word in both clips",
       kThreeWords,
       {piece("c1", 0, 4, 0), piece("c2", 10, 1, 1)},
       "alpha c1 1-2, beta c1 2-3, gamma c1 3-4, alpha c2 10-11"},
      {"a clip starting inside a word that plays most of it places it from its start",
       kThreeWords,
       {piece("c1", 0, 3, 1.4)},
       "alpha c1 0-0.6, beta c1 0.6-1.6, gamma c1 1.6-2.6"},
      {"less than half heard is dropped", kThreeWords, {piece("c1", 0, 3, 1.6)}, "beta c1 0.4-1.4, gamma c1 1.4-2.4"},
      {"exactly half heard is kept, cut at the clip's end",
       kThreeWords,
       {piece("c1", 0, 1.5, 1)},
       "alpha c1 0-1, beta c1 1-1.5"},
      {"two small shares together make more than half; the longer one is home",
       kThreeWords,
       {piece("c1", 0, 0.4, 1), piece("c2", 5, 0.2, 1.4)},
       "alpha c1 0-0.4"},
      {"speed 2 plays twice the media a second",
       kThreeWords,
       {at_speed(piece("c1", 0, 2, 0), 2)},
       "alpha c1 0.5-1, beta c1 1-1.5, gamma c1 1.5-2"},
      {"speed 0, negative or undefined places nothing",
       kThreeWords,
       {at_speed(piece("c1", 0, 4, 0), 0), at_speed(piece("c2", 4, 4, 0), -1), at_speed(piece("c3", 8, 4, 0), nan)},
       ""},
      {"a freeze frame or a clip of no length places nothing",
       kThreeWords,
       {frozen(piece("c1", 0, 4, 0)), piece("c2", 4, 0, 0)},
       ""},
      {"a zero-length word counts as one flick; at the clip's media end it is not played",
       transcript({{"tick", 1.5, 1.5}, {"tock", 4, 4}}),
       {piece("c1", 0, 4, 0)},
       "tick c1 1.5-1.5"},
      {"a long earlier word still reaches a clip that starts past later words",
       transcript({{"long", 7, 10}, {"short", 7.5, 8}}),
       {piece("c1", 0, 4, 8)},
       "long c1 0-2"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(placed(transcript_tools::placements(c.words, pointers(c.clips)), c.words), c.expected) << c.name;
    // The same words out of start order place the same way (by the full scan).
    Transcript reversed = c.words;
    // The rows have at least two words with different starts, so reversing puts them out of order
    // and turns off the binary search. The reversed list must also be the one used for the text,
    // because a placed word is an index into it.
    std::reverse(reversed.words.begin(), reversed.words.end());
    EXPECT_EQ(placed(transcript_tools::placements(reversed, pointers(c.clips)), reversed), c.expected)
        << c.name << " (reversed)";
  }
}

// Checks two rules instead of exact positions: a word doesn't end before it starts, and it doesn't
// run past the end of its clip.
TEST(SpeechPlacements, HostileWordsAndClipsPlaceNothingWrongly) {
  // These starts are out of order, so this goes through the full scan.
  Transcript words = transcript({{"late", 9, 10}, {"backwards", 5, 4}, {"overlap", 4.5, 6}, {"zero", 3, 3}});
  words.words[0].confidence = std::numeric_limits<double>::quiet_NaN();
  words.words.push_back(TranscriptWord{"far", Time{std::numeric_limits<std::int64_t>::max() - 10},
                                       Time{std::numeric_limits<std::int64_t>::max()}, std::nullopt, std::nullopt});
  words.words.push_back(
      TranscriptWord{"before", Time{std::numeric_limits<std::int64_t>::min()}, sec(1), std::nullopt, std::nullopt});
  // These speeds are extreme but above zero, so the clips get past the filter that drops speeds of
  // zero, below zero and NaN, and the time conversion has to cope with them.
  std::vector<Clip> clips = {at_speed(piece("fast", 0, 2, 0), 1e300),
                             at_speed(piece("inf", 2, 2, 0), std::numeric_limits<double>::infinity()),
                             at_speed(piece("slow", 4, 2, 0), 1e-300), piece("long", 6, 1, 0)};
  // Index 3 is the clip named "long"; adding a clip before it in the list above would move this to
  // another one.
  clips[3].duration = Time{std::numeric_limits<std::int64_t>::max()};
  // Plays media from -5 to -3 seconds, before the media's own zero.
  clips.push_back(piece("negative", 8, 2, -5));
  for (const PlacedWord& p : transcript_tools::placements(words, pointers(clips))) {
    // Dereferenced without a check: a placed word carries the id of one of the clips passed in,
    // and the ids here are distinct.
    const Clip& clip = *std::find_if(clips.begin(), clips.end(), [&](const Clip& c) { return c.id == p.clip; });
    EXPECT_LE(p.start, p.end) << p.clip;
    EXPECT_LE(p.end, end_of(clip)) << p.clip;
  }
}

TEST(SpeechTracks, SpeechTracksOrEveryUnmutedAudioTrack) {
  auto muted = [](Track t) {
    t.muted = true;
    return t;
  };
  struct Case {
    const char* name;
    std::vector<Track> tracks;
    const char* expected;
  };
  // Cut ripple alone doesn't make a speech track: the system audio rows have it too and are ruled
  // out by name, in upper case as well. In the last row the sole audio track is muted, so there is
  // nothing to fall back on.
  const std::vector<Case> cases = {
      {"speech tracks only",
       {audio("mic", "Mic", RippleMode::cut), audio("sys", "System audio", RippleMode::cut)},
       "mic"},
      {"no speech track: every unmuted audio track",
       {audio("sys", "SYSTEM AUDIO", RippleMode::cut), audio("music", "Music", RippleMode::follow),
        muted(audio("sfx", "SFX", RippleMode::follow))},
       "sys music"},
      {"a muted speech track does not count",
       {muted(audio("mic", "Mic", RippleMode::cut)), audio("v", "Voice", RippleMode::cut)},
       "v"},
      {"video tracks are never consulted",
       {video("scr", "Mic", RippleMode::cut), muted(audio("mic", "Mic", RippleMode::cut))},
       ""},
  };
  for (const Case& c : cases) {
    std::string ids;
    // Kept in a variable because the returned track pointers lead into it.
    const Project project = timeline(c.tracks);
    for (const Track* t : transcript_tools::speech_tracks(project)) ids += (ids.empty() ? "" : " ") + t->id;
    EXPECT_EQ(ids, c.expected) << c.name;
  }
}

TEST(SpeechMapBuild, PlacesTranscribedSpeechAndListsTheRest) {
  Clip silent = piece("m6", 7, 1, 0);
  // The audio settings must exist before they can be muted; a clip without them counts as unmuted.
  silent.audio = AudioProperties{};
  silent.audio->muted = true;
  Clip disabled = piece("m5", 6, 1, 0);
  disabled.enabled = false;
  // On the mic track each clip after m2 has its own second and its own special condition, so one
  // wrongly let in or left out shows up as a changed range or id below.
  Project project =
      timeline({audio("mic", "Mic", RippleMode::cut,
                      {piece("m1", 0, 2, 0), piece("m2", 2, 2, 0, "med_b"), at_speed(piece("m3", 4, 1, 0), 0),
                       frozen(piece("m4", 5, 1, 0)), disabled, silent, piece("m7", 8, 1, 0, "med_gone")}),
                audio("music", "Music", RippleMode::follow, {piece("x1", 20, 2, 0)}),
                audio("voice", "Voice", RippleMode::cut, {piece("v1", 10, 2, 0)})});
  // med_b joins the project but gets no transcript, so it ends up among the untranscribed media.
  // med_gone is in neither, so m7 is no speech clip at all.
  project.media.push_back(MediaItem::with_id("med_b", "/media/b.wav", MediaKind::audio, MediaRole::other));
  Lookup lookup;
  lookup.transcripts["med_a"] = transcript({{"hi", 0.5, 1}});

  const SpeechMap map = transcript_tools::speech_map_transcripts(project, lookup.function());
  // The same word at media time 0.5 is heard once on each speech track: m1 starts at 0 and v1 at
  // 10.
  EXPECT_EQ(spoken(map.words), "hi m1 0.5-1, hi v1 10.5-11");
  // The 4-5 stretch is m3 at speed 0: it places no words but still counts as transcribed.
  EXPECT_EQ(ranges_text(map.transcribed), "0-2, 4-5, 10-12");
  EXPECT_EQ(ranges_text(map.untranscribed), "2-4");
  EXPECT_EQ(map.untranscribed_media, std::vector<std::string>{"med_b"});
  std::string clip_ids;
  for (const Clip& c : map.clips) clip_ids += (clip_ids.empty() ? "" : " ") + c.id;
  // x1 is missing because the music track is passed over once there are speech tracks.
  EXPECT_EQ(clip_ids, "m1 m2 m3 v1");
  // Played on two tracks, med_a is still asked for once.
  EXPECT_EQ(*lookup.asked, (std::map<std::string, int>{{"med_a", 1}, {"med_b", 1}}));

  // With no tracks the map equals an empty one.
  EXPECT_EQ(transcript_tools::speech_map_transcripts(timeline({}), lookup.function()), SpeechMap{});
}

TEST(SpeechMapBuild, WordsOfOneClipFollowTheMap) {
  Clip first = piece("c1", 0, 2.5, 0);
  first.enabled = false;
  // Would play all three words in full. If it took part, beta's home would be here and c1's half
  // would not be enough to place it, so the first check below would lose that word.
  Clip hidden = piece("c0", 10, 4, 0);
  hidden.enabled = false;
  const Track track = audio("mic", "Mic", RippleMode::cut, {first, piece("c2", 2.5, 2.5, 2.5), hidden});
  // The given clip takes part even when disabled, and wins the tied word as the map would give it...
  EXPECT_EQ(spoken(transcript_tools::words_on(kThreeWords, first, track)), "alpha c1 1-2, beta c1 2-2.5");
  // ...while disabled neighbours do not: asked for c2, nothing contests the word.
  EXPECT_EQ(spoken(transcript_tools::words_on(kThreeWords, track.clips[1], track)), "beta c2 2.5-3, gamma c2 3-4");
  // A text clip shows no media, so it has no words.
  EXPECT_EQ(spoken(transcript_tools::words_on(kThreeWords, text_clip("t", 0, 5), track)), "");
}

TEST(SpeechMapBuild, ContextWordsAtBothEnds) {
  // The context helpers read nothing but the text, so the other fields are fillers.
  std::vector<SpokenWord> words;
  for (const char* text : {"a", "b", "c", "d", "e"}) words.push_back(SpokenWord{text, {}, {}, "c", "m", {}, {}});
  EXPECT_EQ(transcript_tools::context_up_to(words, 2, 4), "a b");
  EXPECT_EQ(transcript_tools::context_up_to(words, 0, 4), "");
  // The index equals the size: the window is the last four words, 1 to 4, and "a" falls out.
  EXPECT_EQ(transcript_tools::context_up_to(words, 5, 4), "b c d e");
  EXPECT_EQ(transcript_tools::context_from(words, 4, 4), "e");
  EXPECT_EQ(transcript_tools::context_from(words, 5, 4), "");
  EXPECT_EQ(transcript_tools::context_from(words, 0, 4), "a b c d");
}

TEST(VoiceBreaks, ThroughEditsWithinHalfAFrameDoNotBreak) {
  // 30 frames a second: half a frame is 1/60 s, 800 samples.
  auto project = [](double skip, double speed, const char* media) {
    // c1 plays media 0-2 and c2 follows at 2 from media 2 + skip, so skip is exactly the gap in
    // the recording at the cut.
    Project p = timeline({audio("mic", "Mic", RippleMode::cut,
                                {piece("c1", 0, 2, 0), at_speed(piece("c2", 2, 2, 2 + skip, media), speed)})});
    p.media.push_back(MediaItem::with_id("med_b", "/media/b.wav", MediaKind::audio, MediaRole::other));
    return p;
  };
  struct Case {
    const char* name;
    double at;
    Project project;
    bool breaks;
  };
  const double half_frame = 1.0 / 60;
  // A gap of 800 samples still counts as continuous, in either direction, and 801 do not. The row
  // inside a clip has a cut at 2 that would break, but time 1 lies within c1. At 4 a clip ends and
  // none starts, which is a break.
  const std::vector<Case> cases = {
      {"continuous", 2, project(0, 1, "med_a"), false},
      {"half a frame ahead", 2, project(half_frame, 1, "med_a"), false},
      {"half a frame behind", 2, project(-half_frame, 1, "med_a"), false},
      {"a sample past half a frame", 2, project(half_frame + 1.0 / 48000, 1, "med_a"), true},
      {"another speed", 2, project(0, 2, "med_a"), true},
      {"another recording", 2, project(0, 1, "med_b"), true},
      {"inside a clip", 1, project(5, 1, "med_b"), false},
      {"after the last clip", 4, project(0, 1, "med_a"), true},
  };
  for (const Case& c : cases) EXPECT_EQ(transcript_tools::voice_breaks(sec(c.at), c.project), c.breaks) << c.name;
}

}  // namespace
}  // namespace corvelin
