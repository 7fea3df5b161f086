/*
 * Checks dead_air from its two sides, what is heard and what is seen, and then the helpers it
 * selects with. The first test holds the picture still and varies tracks, clips and words in a
 * table; the second fixes the sound and varies the frames; the third calls the helpers directly at
 * their boundaries. The builders at the top make ten-second projects, frames and speech, and dead
 * writes the exact line a found pause should produce, so a change of wording in the check must be
 * made there too.
 */
#include "core/checks/dead_air.h"

#include <gtest/gtest.h>

#include <functional>

#include "core/checks/testing/test_checks.h"
#include "core/model/testing/test_timeline.h"

namespace corvelin::quality_check {
namespace {

using namespace test_timeline;
using Lines = std::vector<std::string>;

// The tests' frame times are multiples of this, so frame 60 is at 2 s and a 0.8 s pause spans 24
// frames.
constexpr std::int64_t kDeadAirFrame = 23'520'000;  // 1/30 s

// Ten seconds of 30 fps frames on a 6 x 6 grid, each tile at the level `level_at` gives for the frame's index.
std::vector<FrameStats> frames(const std::function<std::uint8_t(std::int64_t)>& level_at) {
  std::vector<FrameStats> out;
  for (std::int64_t i = 0; i < 300; ++i) {
    const std::uint8_t level = level_at(i);
    out.push_back(FrameStats::create(Time{i * kDeadAirFrame}, std::vector<std::uint8_t>(36, level), 6, {},
                                     level / 255.0, level / 255.0, 0, 0));
  }
  return out;
}
// With a level that never changes, the picture cannot rule a pause out, so only the sound, cards
// and gaps decide the result.
const std::vector<FrameStats> kStill = frames([](std::int64_t) { return 100; });

// Clips refer to a file by this id, and has_audio = false gives a file that is present but has
// nothing to hear.
MediaItem sound(std::string id, MediaRole role, bool has_audio = true) {
  MediaItem m = MediaItem::with_id(id, "/media/" + id + ".wav", MediaKind::audio, role);
  m.hasAudio = has_audio;
  m.hasVideo = false;
  return m;
}

// A solid picture over 0-10 s, the given audio tracks and the sound files they may play.
Project with_audio(std::vector<Track> audio_tracks, std::vector<Clip> pictures = {clip_of("bg", 0, 10)}) {
  std::vector<Track> tracks = {video("v", "Video", RippleMode::cut, std::move(pictures))};
  for (Track& t : audio_tracks) tracks.push_back(std::move(t));
  Project p = timeline(std::move(tracks));
  p.media = {sound("sfx", MediaRole::sfx), sound("music", MediaRole::music), sound("silent", MediaRole::sfx, false),
             sound("voice", MediaRole::camera)};
  return p;
}

// Times are in seconds. The words are stored as listed, so callers give them in time order, and
// `clips` names the clips heard only through those words.
QualityCheckSpeech said(std::initializer_list<std::tuple<const char*, double, double>> words,
                        std::set<std::string, std::less<>> clips = {}) {
  QualityCheckSpeech speech;
  for (const auto& [text, start, end] : words) speech.words.push_back({text, sec(start), sec(end)});
  speech.speech_clips = std::move(clips);
  return speech;
}

// The clip list is fixed to "bg", so this fits only pauses during which that is the sole picture.
// `words` is appended as it stands and needs its own leading space and brackets.
std::string dead(double start, double end, std::string words = "") {
  return seconds_of(sec(start)) + "-" + seconds_of(sec(end)) +
         " [bg]: Dead air: " + quality_check::duration_text(sec(end) - sec(start)) +
         " with nothing said, no sound effect or music swell, and a still picture" + words +
         ". Cut it, or keep it if the pause earns it.";
}

Clip with_audio_props(Clip c, AudioProperties audio) {
  c.audio = audio;
  return c;
}
GraphicContent graphic_named(std::string name) {
  GraphicContent g;
  g.template_name = std::move(name);
  return g;
}
AudioProperties audio_props(Time fade_in, bool is_muted) {
  AudioProperties a;
  a.fadeIn = fade_in;
  a.muted = is_muted;
  return a;
}
Track muted(Track t) {
  t.muted = true;
  return t;
}
Track solo(Track t) {
  t.solo = true;
  return t;
}

TEST(DeadAir, WhatIsHeardAndWhatIsQuiet) {
  const std::vector<TimeRange> all = {span(0, 10)};
  // The only silence is 2-2.8 s, so any sound reaching across it empties the result, and a sound
  // that is ignored leaves this one pause.
  const QualityCheckSpeech talk = said({{"one", 0, 2}, {"two", 2.8, 10}});
  Clip disabled_sfx = media_clip("off", 0, 10, "sfx");
  disabled_sfx.enabled = false;
  // Lasting from 2 to 3 s, the card covers the whole pause between the two words.
  Clip card = clip_of("card", 2, 1, ClipContent::graphic(graphic_named("sectionCard")));
  Clip not_card = clip_of("fake", 0, 10, ClipContent::graphic(graphic_named("SectionCard")));
  // The 2 s fade-in outlasts the standard first second, so the quiet starts at 2 s instead of 1 s.
  Clip fade_in = with_audio_props(media_clip("song", 0, 10, "music"), audio_props(sec(2), false));
  Clip rising = media_clip("song", 0, 10, "music");
  // The keys are out of order on purpose. Sorted, they read 0, 5, 1.5 and 0 dB at 4, 5, 6 and 7 s,
  // and since 1.5 is still over 0 + 1 the swell lasts 4-7 s, leaving 1-4 and 7-10 s quiet.
  rising.keyframes["audio.gainDB"] = {Keyframe{sec(7), ParamValue::number(0)}, Keyframe{sec(4), ParamValue::number(0)},
                                      Keyframe{sec(5), ParamValue::number(5)},
                                      Keyframe{sec(6), ParamValue::number(1.5)}};
  QualityCheckSpeech shorter = talk;
  // The pause becomes 564,479,999 flicks, one below the threshold, which itself is still reported.
  shorter.words[1].start = sec(2) + kDeadAirThreshold - Time{1};
  struct Case {
    const char* name;
    Project project;
    QualityCheckSpeech speech;
    Lines expected;
  };
  // In the word cases, five words end by 2 s and only the last four, "b c d e", are quoted; with
  // nothing said before the pause, the first four of the five that follow are quoted instead.
  const Case cases[] = {
      {"a pause of exactly 0.8 s", with_audio({}), talk, {dead(2, 2.8, " (after \"one\")")}},
      {"one flick shorter", with_audio({}), shorter, {}},
      {"a word lasting no time hears nothing",
       with_audio({}),
       said({{"one", 0, 2}, {"blip", 2.4, 2.4}, {"two", 2.8, 10}}),
       {dead(2, 2.8, " (after \"one\")")}},
      {"a section card is heard, a look-alike template is not",
       with_audio({}, {clip_of("bg", 0, 10), card, not_card}),
       talk,
       {}},
      {"a black gap is no dead air", with_audio({}, {clip_of("bg", 0, 2), clip_of("bg2", 2.8, 7.2)}), talk, {}},
      {"sound on a video track never counts",
       with_audio({}, {media_clip("bg", 0, 10, "sfx")}),
       talk,
       {dead(2, 2.8, " (after \"one\")")}},
      {"a sound effect is heard",
       with_audio({audio("a", "Sfx", RippleMode::cut, {media_clip("s", 2, 1, "sfx")})}),
       talk,
       {}},
      {"muted tracks and clips, disabled clips, freeze frames and files without sound are not",
       with_audio({muted(audio("a", "Muted", RippleMode::cut, {media_clip("s", 0, 10, "sfx")})),
                   audio("b", "Sfx", RippleMode::cut,
                         {with_audio_props(media_clip("m", 0, 10, "sfx"), audio_props(Time{}, true)), disabled_sfx,
                          frozen(media_clip("f", 0, 10, "sfx")), media_clip("n", 0, 10, "silent")})}),
       talk,
       {dead(2, 2.8, " (after \"one\")")}},
      {"a soloed track deafens the others",
       with_audio({audio("a", "Sfx", RippleMode::cut, {media_clip("s", 0, 10, "sfx")}),
                   solo(audio("b", "Solo", RippleMode::cut))}),
       talk,
       {dead(2, 2.8, " (after \"one\")")}},
      {"a muted solo deafens nothing",
       with_audio({audio("a", "Sfx", RippleMode::cut, {media_clip("s", 0, 10, "sfx")}),
                   muted(solo(audio("b", "Solo", RippleMode::cut)))}),
       talk,
       {}},
      {"a speech clip is heard only through its words",
       with_audio({audio("a", "Voice", RippleMode::cut, {media_clip("take", 0, 10, "voice")})}),
       said({{"one", 0, 2}, {"two", 2.8, 10}}, {"take"}),
       {dead(2, 2.8, " (after \"one\")")}},
      {"steady music: heard for its first second",
       with_audio({audio("a", "Music", RippleMode::cut, {media_clip("song", 0, 10, "music")})}),
       said({}),
       {dead(1, 10)}},
      {"or for its longer fade-in",
       with_audio({audio("a", "Music", RippleMode::cut, {fade_in})}),
       said({}),
       {dead(2, 10)}},
      {"and where its gain rises by more than 1 dB",
       with_audio({audio("a", "Music", RippleMode::cut, {rising})}),
       said({}),
       {dead(1, 4), dead(7, 10)}},
      {"four words before, else four after, else none",
       with_audio({}),
       said({{"a", 0, 0.5}, {"b", 0.5, 1}, {"c", 1, 1.5}, {"d", 1.5, 1.8}, {"e", 1.8, 2}, {"f", 3, 10}}),
       {dead(2, 3, " (after \"b c d e\")")}},
      {"words after",
       with_audio({}),
       said({{"a", 3, 4}, {"b", 4, 5}, {"c", 5, 6}, {"d", 6, 7}, {"e", 7, 10}}),
       {dead(0, 3, " (before \"a b c d\")")}},
      {"no words", with_audio({}), said({}), {dead(0, 10)}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(test_checks::problem_lines(dead_air(c.project, all, kStill, c.speech)), c.expected) << c.name;
}

TEST(DeadAir, OnlyOverAStillPicture) {
  const Project p = with_audio({});
  const std::vector<TimeRange> all = {span(0, 10)};
  // The silence lasts 2-3 s, long enough to be reported if the picture stood still throughout.
  const QualityCheckSpeech talk = said({{"one", 0, 2}, {"two", 3, 10}});
  // With no frames there is no evidence of stillness, so nothing is reported.
  EXPECT_EQ(test_checks::problem_lines(dead_air(p, all, {}, talk)), Lines{});
  // A picture moving all through the pause, and a cut that leaves two short still stretches.
  EXPECT_EQ(
      test_checks::problem_lines(dead_air(p, all, frames([](std::int64_t i) { return i % 2 ? 100 : 140; }), talk)),
      Lines{});
  // The level changes at frame 75, which is 2.5 s, so each still stretch within the pause lasts
  // only 0.5 s.
  EXPECT_EQ(
      test_checks::problem_lines(dead_air(p, all, frames([](std::int64_t i) { return i < 75 ? 100 : 180; }), talk)),
      Lines{});
  // The frame showing at a pause's start was rendered before it: a pause of exactly 0.8 s starting half a frame
  // after a frame is still 0.8 s of stillness.
  const Time q = Time{60 * kDeadAirFrame + kDeadAirFrame / 2};
  QualityCheckSpeech offset;
  // The pause runs from 60.5 to 84.5 frame lengths. Starting from frame 61 would leave 23.5 frames
  // of stillness, just under the threshold; frame 60 has to be included and then clamped to q.
  offset.words = {{"one", Time{}, q}, {"two", q + kDeadAirThreshold, sec(10)}};
  const std::vector<CheckProblem> found = dead_air(p, all, kStill, offset);
  // The assertion ends the test here if nothing was found, before found[0] is read.
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].start, q);
  EXPECT_EQ(found[0].end, q + kDeadAirThreshold);
  // No frame length, no check.
  Project broken = p;
  // The same words and still frames contain a 1 s pause, so the empty result comes from the frame
  // length alone.
  broken.settings.frameRate = FrameRate{0, 1};
  EXPECT_EQ(test_checks::problem_lines(dead_air(broken, all, kStill, talk)), Lines{});
}

TEST(DeadAir, Selections) {
  // The covered ranges are -1 to 1, 3-4 and 9-12 s: the first and last overhang the window and
  // must be cut off at its edges.
  EXPECT_EQ(uncovered(sec(0), sec(10), {span(-1, 2), span(3, 1), span(9, 3)}),
            (std::vector<TimeRange>{span(1, 2), span(4, 5)}));
  std::vector<FrameStats> f = kStill;
  // The window is half-open, from frame 1 up to but not including frame 3, so it holds frames 1
  // and 2.
  EXPECT_EQ(slice(f, Time{kDeadAirFrame}, Time{2 * kDeadAirFrame}).size(), 2u);
  // Starting one flick later with the same end drops frame 1.
  EXPECT_EQ(slice(f, Time{kDeadAirFrame + 1}, Time{2 * kDeadAirFrame - 1}).size(), 1u);
  // A word ending exactly at the start is before; one starting exactly at the end is after.
  const std::vector<QualityCheckSpeechWord> words = {
      {"a", sec(0), sec(1)}, {"b", sec(1), sec(2)}, {"c", sec(2), sec(3)}};
  EXPECT_EQ(words_before(words, span(1, 1)), std::vector<std::string>{"a"});
  EXPECT_EQ(words_after(words, span(1, 1)), std::vector<std::string>{"c"});
  // Keyframes at one time keep their order; non-numbers never rise.
  Clip c = clip_of("m", 0, 10);
  c.keyframes["audio.gainDB"] = {Keyframe{sec(2), ParamValue::number(0)}, Keyframe{sec(1), ParamValue::number(0)},
                                 Keyframe{sec(2), ParamValue::number(9)}, Keyframe{sec(3), ParamValue::string("loud")},
                                 Keyframe{sec(4), ParamValue::number(0)}};
  // Sorting puts the key at 1 s first, then the two at 2 s in their given order, 0 before 9.
  EXPECT_EQ(swell_keyframes(c.keyframes["audio.gainDB"])[1].value, ParamValue::number(0));
  // The rise starts at the 0 dB key at 2 s and ends at the text key at 3 s. Had the two keys at 2
  // s been swapped, the swell would have been 1-2 s.
  EXPECT_EQ(swells(c), (std::vector<TimeRange>{span(0, 1), span(2, 1)}));
}

}  // namespace
}  // namespace corvelin::quality_check
