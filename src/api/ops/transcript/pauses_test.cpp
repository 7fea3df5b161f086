/*
 * Feeds hand-built words, clips and projects to the pause functions and compares what comes back
 * as short strings, so that a failure shows every time and word at once. The early tests cover the
 * first steps of the path: finding pauses in a speech map, naming their kind and planning cuts.
 * The later ones start from two clips cut out of one recording, build the map through the
 * transcript lookup, and check the widenings and the edit commands. Times are given in seconds,
 * and planned times are read back as frame numbers at 30 frames a second.
 */
#include "api/ops/transcript/pauses.h"

#include <gtest/gtest.h>

#include "api/testing/transcript_fixture.h"
#include "core/json/writer.h"
#include "core/model/project.h"

namespace corvelin {
namespace {

using namespace test_timeline;
using namespace transcript_fixture;

// A second is 705,600,000 flicks, so a thirtieth of it is a whole number and frame positions can
// be checked by remainder, with no tolerance.
const Time kFrame{23'520'000};  // 30 frames a second

// A word of recording med_a at timeline seconds, in clip k1 unless another is named.
SpokenWord said(const char* text, double start, double end, const char* clip = "k1") {
  return SpokenWord{text, sec(start), sec(end), clip, "med_a", std::nullopt, std::nullopt};
}

// Writes each pause as start-end [clips] (words before|words after), joined by semicolons; no
// pauses give an empty string.
std::string pauses_text(const std::vector<Pause>& pauses) {
  std::string out;
  for (const Pause& p : pauses)
    out += (out.empty() ? "" : "; ") + seconds_of(p.start) + "-" + seconds_of(p.end) + " [" + space_joined(p.clipIDs) +
           "] (" + p.before + "|" + p.after + ")";
  return out;
}

// Times as frame numbers at 30 frames a second, which every planned time must be.
std::string frames(Time t) {
  // A time between frames comes back as readable text instead of being rounded, so it can never
  // match an expected frame number.
  if (t.flicks % kFrame.flicks != 0) return "off-frame " + seconds_of(t);
  return std::to_string(t.flicks / kFrame.flicks);
}

// The bound is the furthest end so far, not the end of the previous word: e ends at 3.5 s but d
// runs to 4 s, so the pause before f is 4-4.6. Exactly 0.5 s counts as long enough (1-1.5), while
// 2-2.499 is a hair too short. The words listed on each side stop at four, which is why f is
// missing after the first pause and a before the last.
TEST(Pauses, GapsAfterTheLatestEndOfEarlierWords) {
  SpeechMap map;
  // c overlaps d, and e lies inside d: d's end bounds the next pause.
  map.words = {said("a", 0, 1),         said("b", 1.5, 2),       said("c", 2.499, 3),
               said("d", 2.5, 4, "k2"), said("e", 3, 3.5, "k2"), said("f", 4.6, 5, "k2")};
  map.transcribed = {span(0, 10)};
  map.clips = {piece("k1", 0, 2.2, 0), piece("k2", 2.2, 7.8, 2.2)};
  // With the minimum down to 0.2 s the 0.499 s gap appears too. It starts in k1 and ends in k2,
  // since the clips meet at 2.2 s.
  EXPECT_EQ(pauses_text(transcript_tools::pauses(map, sec(0.5), std::nullopt, std::nullopt)),
            "1-1.5 [k1] (a|b c d e); 4-4.6 [k2] (b c d e|f)");
  // Between clips, a pause lists both.
  EXPECT_EQ(pauses_text(transcript_tools::pauses(map, sec(0.2), std::nullopt, std::nullopt)),
            "1-1.5 [k1] (a|b c d e); 2-2.499 [k1 k2] (a b|c d e f); 4-4.6 [k2] (b c d e|f)");
  EXPECT_EQ(transcript_tools::pauses(SpeechMap{}, sec(0.5), std::nullopt, std::nullopt), std::vector<Pause>{});
}

TEST(Pauses, OnlyInsideTranscribedSpeechAndTheRange) {
  // c1 plays med_a for the whole 10 s, and c2 lays med_b over 5-7 s. The lookup gets a transcript
  // for med_a alone, so c2 counts as speech with unknown words.
  Project project = timeline({audio("mic", "Mic", RippleMode::cut, {piece("c1", 0, 10, 0)}),
                              audio("voice", "Voice", RippleMode::cut, {piece("c2", 5, 2, 0, "med_b")})});
  project.media.push_back(MediaItem::with_id("med_b", "/media/b.wav", MediaKind::audio, MediaRole::other));
  Lookup lookup;
  lookup.transcripts["med_a"] = transcript({{"one", 3.5, 4}, {"two", 7.5, 8}, {"three", 9, 9.5}});
  const SpeechMap spoken_map = transcript_tools::speech_map_transcripts(project, lookup.function());
  // The silence from 4 s to 7.5 s holds speech nobody transcribed: it is no pause.
  EXPECT_EQ(pauses_text(transcript_tools::pauses(spoken_map, sec(0.5), std::nullopt, std::nullopt)),
            "8-9 [c1] (one two|three)");

  // No clips are set here, so the clip lists stay empty and the cases turn on the range alone.
  SpeechMap map;
  map.words = {said("w1", 9, 9.8), said("w2", 10.6, 11), said("w3", 11.5, 12)};
  map.transcribed = {span(0, 20)};
  struct Case {
    std::optional<double> from;
    std::optional<double> to;
    const char* expected;
  };
  // Both limits are inclusive and must hold the whole pause: from 10 drops 9.8-10.6 although most
  // of it lies later, and to 10.6 keeps it where 10.5 does not. The limits do not trim the words
  // listed around a pause: w3 is still named after a pause that ends at the limit.
  const std::vector<Case> cases = {
      {10, std::nullopt, "11-11.5 [] (w1 w2|w3)"},
      {9.8, std::nullopt, "9.8-10.6 [] (w1|w2 w3); 11-11.5 [] (w1 w2|w3)"},
      {std::nullopt, 10.6, "9.8-10.6 [] (w1|w2 w3)"},
      {std::nullopt, 10.5, ""},
  };
  for (const Case& c : cases) {
    // Keeps a missing limit missing; turning it into zero would make it a real bound.
    const auto at = [](std::optional<double> s) { return s ? std::optional(sec(*s)) : std::nullopt; };
    EXPECT_EQ(pauses_text(transcript_tools::pauses(map, sec(0.5), at(c.from), at(c.to))), c.expected)
        << c.from.value_or(-1) << " " << c.to.value_or(-1);
  }
}

TEST(Pauses, KindFromThePunctuationBefore) {
  struct Case {
    const char* before;
    PauseKind kind;
  };
  // Trailing blanks, closing quotes and brackets are skipped in any number before the deciding
  // mark is read. When nothing is left after the skipping, or the text ends in half a UTF-8
  // character, the answer is mid-sentence. Dashes do not end a clause.
  const std::vector<Case> cases = {
      {"the end.", PauseKind::sentence},
      {"really?", PauseKind::sentence},
      {"wait\u2026", PauseKind::sentence},
      {"he said \"stop.\"", PauseKind::sentence},
      {"so it goes.\u2019\u201D\u00BB", PauseKind::sentence},
      {"(yes!)", PauseKind::sentence},
      {"[done.] \n", PauseKind::sentence},
      {"note:", PauseKind::comma},
      {"well,", PauseKind::comma},
      {"first;", PauseKind::comma},
      {"and then \u2014", PauseKind::mid},
      {"and -", PauseKind::mid},
      {"and so", PauseKind::mid},
      {"\"\u201D)'", PauseKind::mid},
      {"", PauseKind::mid},
      {" \t", PauseKind::mid},
      {"\xE2\x80", PauseKind::mid},  // a broken tail
  };
  for (const Case& c : cases) EXPECT_EQ(transcript_tools::pause_kind(c.before), c.kind) << c.before;
}

TEST(Pauses, PlansCutsOnFrames) {
  // The length is worked out from the two ends, so the three times of a pause agree with each
  // other.
  auto pause = [](const char* before, double start, double end) {
    return Pause{before, "next", {"k1"}, sec(start), sec(end), sec(end - start)};
  };
  // The fields are the sentence, comma and mid-sentence keeps, then the shortest sentence pause
  // and the shortest other pause that are cut.
  const PauseRules same{sec(0.15), sec(0.15), sec(0.15), sec(0.6), sec(0.6)};
  const PauseRules house{sec(0.4), std::nullopt, sec(0.08), sec(0.5), sec(0.5)};
  const PauseRules sentences_only{sec(0.4), std::nullopt, std::nullopt, sec(0.5), sec(0.5)};
  struct Case {
    const char* name;
    Pause pause;
    PauseRules rules;
    bool centred;
    const char* expected;  // first frame + frames cut, kind, keep
  };
  // Half-keep: 0.15 s leaves 0.075 s at each end, so the cut runs from frame 32.25 to 57.75,
  // rounded inward to 33 and 57, which is 24 frames. Centred: keeping 0.4 s of 1 s removes 18
  // frames and leaves 12, six on each side, hence 36. With the 0.08 s mid rule 27.6 frames become
  // 27, and the three left put the start at 31.5, rounded to 32. Keeping 0.48 s of 0.5 s gives
  // 37.2 to 37.8, which rounds inward to nothing.
  const std::vector<Case> cases = {
      {"half the keep at each end, rounded inward", pause("end.", 1, 2), same, false, "33+24"},
      {"whole frames centred", pause("end.", 1, 2), house, true, "36+18"},
      {"a comma pause takes the mid rule when it has none", pause("so,", 1, 2), house, true, "32+27"},
      {"a comma pause without either rule is not cut", pause("so,", 1, 2), sentences_only, true, ""},
      {"shorter than the minimum", pause("end.", 1, 1.45), house, true, ""},
      {"nothing a frame long left to cut", pause("end.", 1, 1.5), PauseRules{sec(0.48), {}, {}, sec(0.1), sec(0.1)},
       false, ""},
      {"a pause before zero is centred on its own frames", pause("end.", -2, -1), house, true, "-54+18"},
  };
  for (const Case& c : cases) {
    // Each case passes a single pause, so there is at most one cut and an empty text means that
    // none was planned.
    const std::vector<PlannedCut> cuts = transcript_tools::plan_rules({c.pause}, c.rules, c.centred, FrameRate{30, 1});
    std::string text;
    for (const PlannedCut& cut : cuts) {
      text = frames(cut.cut.start) + "+" + frames(cut.cut.duration);
      EXPECT_EQ(cut.pause, c.pause) << c.name;
      EXPECT_EQ(cut.kind, transcript_tools::pause_kind(c.pause.before)) << c.name;
    }
    EXPECT_EQ(text, c.expected) << c.name;
  }
  // The same pause gives a cut at 30 frames a second; a rate of zero has to give an empty plan.
  EXPECT_EQ(transcript_tools::plan_rules({pause("end.", 1, 2)}, same, false, FrameRate{0, 1}),
            std::vector<PlannedCut>{});
}

// Two pieces of one recording on the Mic track, cut so that 0.05 s of silence is left between "first"
// (ending 2 s into the file) and "second" (starting at 3 s): a keep of 0.15 s needs 3 more frames.
struct WidenSetup {
  // Words added to the recording's transcript in file seconds, used to put speech close to a cut.
  std::vector<std::tuple<const char*, double, double>> extra_words{};
  // Where the incoming clip starts in the file. At 2.975 s, "second" is heard 0.025 s after the
  // cut; with the 0.025 s after "first" that makes the 0.05 s pause.
  double incoming_source = 2.975;
  double incoming_gap = 0;  // timeline seconds between the clips
  // Puts the incoming clip on a track of its own, so the two clips are no longer neighbours on one
  // track.
  bool other_track = false;
  std::optional<double> linked_source{};  // a picture clip linked with the outgoing clip, from this source time
};

// Builds the two clips, runs the widening over the whole timeline and writes each result as the
// clip pair, the cut time, the frames added to tail and head, and the words around the pause.
// Protected times are timeline seconds. Without the mid rule the pause has no length to reach,
// since "first" carries no punctuation.
std::string widen_text(const WidenSetup& setup, double keep, const std::vector<double>& protect = {},
                       bool mid_rule = true) {
  Clip a = piece("a", 0, 2.025, 0);
  Clip b = piece("b", 2.025 + setup.incoming_gap, 3.975, setup.incoming_source);
  std::vector<Track> tracks;
  if (setup.linked_source) {
    a.linkGroup = "g";
    Clip picture = piece("va", 0, 2.025, *setup.linked_source);
    picture.linkGroup = "g";
    tracks.push_back(video("v1", "Camera", RippleMode::cut, {picture}));
  }
  if (setup.other_track) {
    tracks.push_back(audio("mic", "Mic", RippleMode::cut, {a}));
    tracks.push_back(audio("voice", "Voice", RippleMode::cut, {b}));
  } else {
    tracks.push_back(audio("mic", "Mic", RippleMode::cut, {a, b}));
  }
  Project project = timeline(tracks);
  // The file's length bounds how far a clip can grow. A linked picture starting at 57.95 s ends at
  // 59.975 s, and the 0.025 s left is less than a frame.
  project.media[0].duration = sec(60);
  Transcript words = transcript({{"first", 1, 2}, {"second", 3, 4}});
  for (const auto& [text, start, end] : setup.extra_words)
    words.words.push_back(TranscriptWord{text, sec(start), sec(end), std::nullopt, std::nullopt});
  Lookup lookup;
  lookup.transcripts["med_a"] = words;
  const SpeechMap map = transcript_tools::speech_map_transcripts(project, lookup.function());
  // The 0.5 s minimums are for cutting; they do not hold back the widening of a 0.05 s pause.
  PauseRules rules{sec(keep), sec(keep), std::nullopt, sec(0.5), sec(0.5)};
  if (mid_rule) rules.mid = sec(keep);
  std::vector<Time> protected_times;
  for (double t : protect) protected_times.push_back(sec(t));
  std::string out;
  for (const PlannedWiden& w : transcript_tools::widening(map, project, rules, protected_times, std::nullopt,
                                                          std::nullopt, lookup.function())) {
    out += w.clipID + ">" + w.nextClipID + " at " + seconds_of(w.at) + " tail " + frames(w.tail) + " head " +
           frames(w.head) + " (" + w.pause.before + "|" + w.pause.after + ")";
  }
  // The lookup counts its calls for each media ID, and the map built above accounts for some of
  // them.
  const int asked = lookup.asked->count("med_a") ? lookup.asked->at("med_a") : 0;
  EXPECT_LE(asked, 2) << "once for the map, at most once for the widening";
  return out;
}

TEST(PauseWidening, SharesTheFramesBetweenTailAndHead) {
  struct Case {
    const char* name;
    WidenSetup setup;
    double keep;
    const char* expected;
  };
  // The shortfall of 0.1 s is three frames, and what one side cannot take goes to the other. With
  // "er" at 2.11 s the tail may reach 2.07 s, 1.35 frames past the cut, so it takes one and the
  // head two. For the source start of 2.065 s the pause is 0.96 s and lacks 16.2 frames, of which
  // 16 are added; the head gets none, because "first" plus the margin reaches 2.04 s and leaves
  // less than a frame.
  const std::vector<Case> cases = {
      {"ample room: the tail takes half, rounded up", {}, 0.15, "a>b at 2.025 tail 2 head 1 (first|second)"},
      {"the incoming cut falls inside a word: no head",
       {.extra_words = {{"uh", 2.9, 3}}},
       0.15,
       "a>b at 2.025 tail 3 head 0 (first|second)"},
      {"the outgoing cut falls inside a word: no tail",
       {.extra_words = {{"um", 2, 2.1}}},
       0.15,
       "a>b at 2.025 tail 0 head 3 (first|second)"},
      {"cut inside words on both sides", {.extra_words = {{"um", 2, 2.1}, {"uh", 2.9, 3}}}, 0.15, ""},
      {"the tail stops 0.04 s before the next word",
       {.extra_words = {{"er", 2.11, 2.2}}},
       0.15,
       "a>b at 2.025 tail 1 head 2 (first|second)"},
      {"long enough already", {}, 0.05, ""},
      {"a through-edit within a frame", {.incoming_source = 2.055}, 1.5, ""},
      {"just over a frame apart in the source",
       {.incoming_source = 2.065},
       1.5,
       "a>b at 2.025 tail 16 head 0 (first|second)"},
      {"clips on different tracks", {.other_track = true}, 0.15, ""},
      {"clips more than half a frame apart", {.incoming_gap = 0.02}, 0.15, ""},
      {"a linked clip near its file's end limits the tail",
       {.linked_source = 57.95},
       0.15,
       "a>b at 2.025 tail 0 head 3 (first|second)"},
  };
  for (const Case& c : cases) EXPECT_EQ(widen_text(c.setup, c.keep), c.expected) << c.name;

  // The pause runs from 2 to 2.05 s on the timeline, and a protected time on either end counts as
  // inside it.
  EXPECT_EQ(widen_text({}, 0.15, {2.0}), "") << "protected at the pause's start";
  EXPECT_EQ(widen_text({}, 0.15, {2.05}), "") << "protected at the pause's end";
  EXPECT_EQ(widen_text({}, 0.15, {2.06}), "a>b at 2.025 tail 2 head 1 (first|second)") << "protected after it";
  EXPECT_EQ(widen_text({}, 0.15, {}, false), "") << "no rule for a mid-sentence pause";
}

// At 12 s the cut comes first, because widening there would push the range it deletes. Then b's
// start moves one frame earlier, to 11.966667, before a's end moves two frames later, to
// 12.066667; the other way round, the longer tail would already have shifted b.
TEST(PauseWidening, CommandsRunLatestFirst) {
  PlannedCut cut{sec(0.15), Pause{}, span(5, 0.5), PauseKind::sentence};
  PlannedCut cut_at_twelve{sec(0.15), Pause{}, span(12, 0.2), PauseKind::sentence};
  PlannedWiden widen;
  widen.clipID = "a";
  widen.nextClipID = "b";
  widen.at = sec(12);
  widen.head = kFrame;
  widen.tail = Time{2 * kFrame.flicks};
  PlannedWiden tail_only = widen;
  tail_only.at = sec(3);
  // A side with no frames to add must give no trim command, so this widening yields one line.
  tail_only.head = Time{};
  std::string text;
  for (const EditCommand& command : transcript_tools::commands_for_widening({cut, cut_at_twelve}, {widen, tail_only}))
    text += to_compact(JsonCodec<EditCommand>::write(command)) + "\n";
  EXPECT_EQ(text,
            "{\"rippleDeleteRange\":{\"range\":{\"duration\":0.2,\"start\":12}}}\n"
            "{\"trim\":{\"clipID\":\"b\",\"edge\":\"start\",\"ripple\":true,\"to\":11.966667}}\n"
            "{\"trim\":{\"clipID\":\"a\",\"edge\":\"end\",\"ripple\":true,\"to\":12.066667}}\n"
            "{\"rippleDeleteRange\":{\"range\":{\"duration\":0.5,\"start\":5}}}\n"
            "{\"trim\":{\"clipID\":\"a\",\"edge\":\"end\",\"ripple\":true,\"to\":3.066667}}\n");
}

}  // namespace
}  // namespace corvelin
