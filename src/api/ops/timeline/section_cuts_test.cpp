/*
 * Checks where a section's cut lands for a single marker, then what a plan over several cards
 * reports about it. The single-marker tests hand `section_cut` a speech map built by hand and
 * compare its answer as one line of text. The plan tests start from placements, a project and a
 * transcript lookup, so the speech map is built on the way, and they compare the cut map and the
 * exact wording of the notes. Times are compared exactly, in flicks, so a result one frame off
 * fails.
 */
#include "api/ops/timeline/section_cuts.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "api/testing/transcript_fixture.h"
#include "core/graphics/section_card_placement.h"
#include "core/model/project.h"
#include "core/model/testing/test_timeline.h"

namespace corvelin {
namespace section_cuts_test {

using namespace test_timeline;

// A second is 705,600,000 flicks, and a thirtieth of that is 23,520,000, so frame positions at 30
// fps are whole numbers and can be compared exactly.
constexpr std::int64_t kFrame = 23'520'000;  // one frame at 30 fps

Time frames(std::int64_t n) { return Time{n * kFrame}; }

SpokenWord word(std::string text, double start, double end) {
  return SpokenWord{std::move(text), sec(start), sec(end), "k1", "med_voice", std::nullopt, std::nullopt};
}

// Puts the kind of cut, its word or media and its time into one string, so a single comparison
// covers them all and a failure prints both sides readably. The last branch takes whatever the
// earlier ones left: a fifth alternative in SectionCut would make `std::get` throw there.
std::string shown(const SectionCut& cut) {
  const std::string at = std::to_string(cut_of(cut).flicks);
  if (std::holds_alternative<SectionCutPlain>(cut)) return "Plain " + at;
  if (const auto* moved = std::get_if<SectionCutMoved>(&cut))
    return "Moved " + moved->word.text + (moved->on ? " on " : " ") + at;
  if (const auto* in_word = std::get_if<SectionCutInWord>(&cut)) return "InWord " + in_word->word.text + " " + at;
  const auto& none = std::get<SectionCutNoTranscript>(cut);
  std::string media;
  for (const std::string& id : none.media) media += id + ",";
  return "NoTranscript " + media + " " + at;
}

// Clips whose edges a cut may move onto: one track of two clips meeting at 2.1 s.
Project edged(bool locked, RippleMode mode) {
  // The edge at 2.1 s is frame 63 and lies 0.1 s from the marker the cases put at 2.0 s, so an
  // unused edge shows as the marker's own frame, 60.
  Project p = timeline({video("v1", "Camera", mode, {media_clip("c1", 0, 2.1), media_clip("c2", 2.1, 3)})});
  p.videoTracks[0].locked = locked;
  return p;
}

TEST(SectionCut, ChoosesTheCutFromWordsWindowFramesAndEdges) {
  struct Case {
    const char* what;
    std::vector<SpokenWord> words;
    Project project;
    double at;
    std::string expected;
  };
  const Project plain = timeline({});
  // Each expected time can be worked out by hand with the 0.3 s window. For the marker at 2.6 s,
  // halfway through "Next", the cut is 2.3 s, which is 0.2 s before the word starts, exactly at
  // the window's edge, and frame 69. For the 0.1 s pause the middle is 2.05 s, or 61.5 frames, and
  // frame 61 is expected.
  const std::vector<Case> cases = {
      {"a second's pause, just after the word: previous end + 0.2 s",
       {word("there.", 1, 2), word("Welcome", 3, 3.5)},
       plain,
       2.05,
       "Moved there. " + std::to_string(frames(66).flicks)},
      {"the middle of a word counts as its first half",
       {word("so", 1, 2), word("Next", 2.5, 2.7)},
       plain,
       2.6,
       "Moved Next on " + std::to_string(frames(69).flicks)},
      {"inside a long word with no pause in reach",
       {word("Extraordinary", 2, 4)},
       plain,
       3,
       "InWord Extraordinary " + std::to_string(sec(3).flicks)},
      // The candidate (2.8 s) is out of the window; its far end (2.85 s) is an exact half frame, and the
      // frame below it leaves the window, so the one above is taken.
      {"the window's far end, then the other frame",
       {word("one", 1, 2), word("Two", 3, 3.4)},
       plain,
       3.15,
       "Moved Two on " + std::to_string(frames(86).flicks)},
      {"a 0.1 s pause: its middle, then a frame",
       {word("word", 1, 2), word("next", 2.1, 3)},
       plain,
       1.9,
       "Moved word on " + std::to_string(frames(61).flicks)},
      {"no words: onto a frame, nothing told", {}, plain, 1.01, "Plain " + std::to_string(frames(30).flicks)},
      {"near a clip edge on a cut track",
       {},
       edged(false, RippleMode::cut),
       2.0,
       "Plain " + std::to_string(sec(2.1).flicks)},
      {"a locked track's edges are never used",
       {},
       edged(true, RippleMode::cut),
       2.0,
       "Plain " + std::to_string(sec(2).flicks)},
      {"nor a follow track's", {}, edged(false, RippleMode::follow), 2.0, "Plain " + std::to_string(sec(2).flicks)},
      {"nor an off track's", {}, edged(false, RippleMode::off), 2.0, "Plain " + std::to_string(sec(2).flicks)},
  };
  for (const Case& c : cases) {
    SpeechMap map;
    map.words = c.words;
    EXPECT_EQ(shown(section_cuts::section_cut(sec(c.at), map, c.project, sec(0.3))), c.expected) << c.what;
  }
}

TEST(SectionCut, SpeechWithoutATranscriptKeepsTheMarker) {
  SpeechMap map;
  // The marker at 2.01 s isn't on a frame (60.3 frames), and the expected cut is 2.01 s all the
  // same: without a transcript there is no frame snap either. Clip "x" with med_b comes first, yet
  // med_a is expected first, which pins the ascending order. med_a is also played by "z" from 8 s
  // but is named once, and med_c, which isn't listed as untranscribed, stays out.
  map.untranscribed = {span(0, 10)};
  map.untranscribed_media = {"med_a", "med_b"};
  map.clips = {media_clip("x", 0, 5, "med_b"), media_clip("y", 0, 5, "med_a"), media_clip("z", 8, 2, "med_a"),
               media_clip("far", 6, 1, "med_c")};
  EXPECT_EQ(shown(section_cuts::section_cut(sec(2.01), map, timeline({}), sec(0.3))),
            "NoTranscript med_a,med_b, " + std::to_string(sec(2.01).flicks));
}

// A new card gets the same 0.3 s reach as the single-marker tests. One that already exists carries
// a clip ID and no tolerance at all.
SectionCardPlacement placement(std::string id, std::string name, double at, bool existing = false) {
  SectionCardPlacement p;
  p.marker = marker(std::move(id), at);
  p.marker.name = std::move(name);
  if (existing) p.existing_clip_id = "card";
  p.cut_tolerance = existing ? Time{0} : sec(0.3);
  return p;
}

// "Mic" plays med_voice (and, from 20 s, med_other) on a speech track.
Project spoken() {
  Project p = timeline({audio("a1", "Mic", RippleMode::cut,
                              {media_clip("k1", 0, 10, "med_voice"), media_clip("k2", 20, 10, "med_other")})});
  for (const char* id : {"med_voice", "med_other"}) {
    MediaItem item = MediaItem::with_id(id, std::string("/media/") + id + ".wav", MediaKind::audio, MediaRole::camera);
    item.hasAudio = true;
    item.duration = sec(60);
    p.media.push_back(item);
  }
  return p;
}

TEST(SectionCuts, NotesWhatMovedAndWhatHadNoTranscript) {
  using transcript_fixture::transcript;
  // The marker at 2.05 s moves to frame 66 (2.2 s), hence "0.150s later". "Kept" at 3.2 s lies
  // inside "Welcome", but its card exists, so it brings neither a cut nor a note. "Later" and
  // "Last" both fall in the clip from 20 s to 30 s, whose media has no transcript, so they share
  // one note and, staying on their markers, are missing from the cuts.
  const Transcript voice = transcript({{"Hello", 0.5, 1}, {"there.", 1, 2}, {"Welcome", 3, 3.5}});
  const auto only_voice = [&](const MediaItem& item) -> std::optional<Transcript> {
    if (item.id == "med_voice") return voice;
    return std::nullopt;
  };
  const SectionCuts got = section_cuts::plan({placement("m1", "Intro", 2.05), placement("m0", "Kept", 3.2, true),
                                              placement("m2", "Later", 22), placement("m3", "Last", 25)},
                                             spoken(), only_voice);
  EXPECT_EQ(got.cuts, (std::map<std::string, Time>{{"m1", frames(66)}}));
  EXPECT_EQ(got.notes,
            (std::vector<std::string>{
                "The marker \"Intro\" is just after \"there.\", so the take is cut 0.150s later, at 00:02.200, in the "
                "pause after the word, so the word isn't clipped.",
                "No transcript yet for /media/med_other.wav, so the take is cut right at the markers \"Later\", "
                "\"Last\", even if a word starts there."}));

  // With one marker left the note must turn to the singular, "at the marker". No cut is listed,
  // because the take is cut on the marker itself.
  const SectionCuts one = section_cuts::plan({placement("m2", "Later", 22)}, spoken(),
                                             [](const MediaItem&) { return std::optional<Transcript>{}; });
  EXPECT_TRUE(one.cuts.empty());
  EXPECT_EQ(one.notes, (std::vector<std::string>{"No transcript yet for /media/med_other.wav, so the take is cut right "
                                                 "at the marker \"Later\", even if a word starts there."}));

  const Transcript long_word = transcript({{"Extraordinary", 2, 4}});
  // The word runs from 2 s to 4 s, so at 3 s both of its ends are a full second away, beyond the
  // 0.3 s tolerance.
  const SectionCuts in_word = section_cuts::plan({placement("m4", "Mid", 3)}, spoken(), [&](const MediaItem& item) {
    return item.id == "med_voice" ? std::optional<Transcript>(long_word) : std::nullopt;
  });
  ASSERT_EQ(in_word.notes.size(), 1u);
  EXPECT_EQ(
      in_word.notes[0],
      "The marker \"Mid\" is in the middle of \"Extraordinary\", with no pause near enough, so the take is cut there "
      "and the word may be clipped. Put the marker in the pause before the section's first word.");
}

}  // namespace section_cuts_test
}  // namespace corvelin
