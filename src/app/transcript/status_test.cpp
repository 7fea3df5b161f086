/*
 * Checks which transcripts check() delivers and when, and which note a given check leads to.
 * FakeAnalysis replaces the media analysis with plain maps that a test changes between calls, as
 * if work had finished in the background. The first test runs check() repeatedly and records the
 * deliveries as its caller must; the second runs a table through Note::of and text(), so the
 * ranking and the wording are checked together.
 */
#include "app/transcript/status.h"

#include <gtest/gtest.h>

#include "app/transcript/testing/transcript_fixture.h"

namespace corvelin::app::transcript {
namespace {

using namespace fixture;
using State = MediaAnalysisResultState;

State ready() { return State{State::Ready{}}; }
State running(double progress) { return State{State::Running{progress}}; }
State queued() { return State{State::Queued{}}; }
State failed(std::string message) { return State{State::Failed{std::move(message)}}; }

// Media missing from a map counts as not started, so a test lists only the states it cares about.
struct FakeAnalysis final : TranscriptAnalysis {
  std::vector<std::string> needed;
  std::map<std::string, State> transcript;
  std::map<std::string, State> waveform;
  bool installed = false;

  // Lists a waveform need beside each transcript need, so check() has to pick out the transcript
  // ones.
  std::vector<AnalysisNeedsNeed> needs(const Project&) const override {
    std::vector<AnalysisNeedsNeed> out;
    for (const std::string& id : needed) {
      AnalysisNeedsNeed need;
      need.media_id = id;
      need.kind = AnalysisKind::transcript;
      out.push_back(need);
      need.kind = AnalysisKind::waveform;
      out.push_back(need);
    }
    return out;
  }
  State state(AnalysisKind kind, const MediaItem& item) const override {
    const auto& states = kind == AnalysisKind::transcript ? transcript : waveform;
    const auto found = states.find(item.id);
    return found == states.end() ? State{State::NotStarted{}} : found->second;
  }
  // The same words for any media: the tests look at which media is delivered, not at what it says.
  std::optional<Transcript> made_transcript(const MediaItem&) const override { return *four_words(); }
  bool model_installed() const override { return installed; }
};

TEST(TranscriptCheck, DeliversOnceAndOnceMoreAfterTheWaveform) {
  Project p = on_mic({mic_clip("c1", 0, 5), mic_clip("b1", 5, 5, 0, "med_b")});
  add_media(p, "med_b", "/media/b.wav");
  add_media(p, "med_c", "/media/c.wav");  // needed by the analysis, on no speech track
  add_media(p, "med_n", "/media/n.wav");  // nothing to transcribe
  FakeAnalysis analysis;
  // med_a and med_b are left out on purpose and must be found through their clips. med_gone has no
  // item in the project and must be skipped.
  analysis.needed = {"med_c", "med_n", "med_gone"};
  analysis.transcript = {
      {"med_a", ready()}, {"med_b", running(0.25)}, {"med_c", ready()}, {"med_n", State{State::NotApplicable{}}}};

  Delivered delivered;
  // Writes each delivery as the media id with + or - for the waveform, and stores it in the map
  // that the next check receives. Without that step each call would deliver med_a again.
  const auto deliveries = [&](const Check& c) {
    std::string out;
    for (const Delivery& d : c.transcripts) {
      out += d.media + (d.waveform_done ? "+" : "-") + " ";
      delivered[d.media] = d.waveform_done;
    }
    return out;
  };
  const Check first = check(p, analysis, delivered);
  std::vector<std::string> ids;
  for (const auto& [id, state] : first.states) ids.push_back(id);
  // med_n is missing because it isn't applicable, and med_gone because the project has no such
  // item.
  EXPECT_EQ(ids, (std::vector<std::string>{"med_a", "med_b", "med_c"}));
  // med_b is still running, so the answer comes from the fake, which says no model is installed.
  EXPECT_FALSE(first.installed);
  EXPECT_EQ(deliveries(first), "med_a- ");  // med_c is done but plays on no speech track
  // Nothing has changed since, and the waveform still isn't done, so med_a is held back.
  EXPECT_EQ(deliveries(check(p, analysis, delivered)), "");
  analysis.waveform["med_a"] = ready();
  // The waveform has finished since the first delivery, which earns med_a its one repeat; the call
  // after this finds true in the map and sends nothing.
  EXPECT_EQ(deliveries(check(p, analysis, delivered)), "med_a+ ");
  EXPECT_EQ(deliveries(check(p, analysis, delivered)), "");

  analysis.transcript["med_b"] = ready();
  // The fake still reports no model, so true can only come from all three states being ready.
  EXPECT_TRUE(check(p, analysis, delivered).installed);  // every state done: no need to ask
}

TEST(TranscriptNote, OfAndText) {
  Words none;
  Words spoken;
  // An empty Word will do, since the note only asks whether there are words.
  spoken.words.push_back(Word{});
  Words silent;
  // A clip but no words, which separates "no speech found" from "nothing on a speech track".
  silent.clips = 1;
  // Numbers the media in the order given, so the first running or failed state in a case is also
  // the first that Note::of meets.
  const auto of = [](std::vector<State> states, bool installed = true) {
    Check c;
    for (std::size_t i = 0; i < states.size(); ++i) c.states.emplace_back("med_" + std::to_string(i), states[i]);
    c.installed = installed;
    return std::optional<Check>(c);
  };
  // Each row gives the inputs, the note and its text. In "three items", 0.426 rounds to 43 percent
  // and one ready item of three reads as "2 of 3"; a progress of 7 is capped at 100.
  const struct {
    const char* name;
    std::optional<Check> check;
    // Refers to one of the three locals above, which outlive the table.
    const Words& words;
    std::optional<Download> download;
    Note note;
    const char* text;
  } cases[] = {
      {"no check yet", std::nullopt, none, std::nullopt, Note{Note::Looking{}}, "Looking for transcripts\u2026"},
      {"nothing on a speech track", of({}), none, std::nullopt, Note{Note::NoSpeechTrack{}},
       "Nothing on a speech track, so no words to show."},
      {"done without words", of({ready()}), silent, std::nullopt, Note{Note::NoSpeech{}},
       "No speech found in the transcripts."},
      {"done with words", of({ready()}), spoken, std::nullopt, Note{Note::Quiet{}}, ""},
      {"no model", of({queued()}, false), none, std::nullopt, Note{Note::NoModel{}},
       "No speech model yet, so no transcripts. Get it (661 MB)\u2026"},
      {"three items", of({ready(), running(0.426), queued()}), none, std::nullopt, Note{Note::Transcribing{43, 1, 3}},
       "Transcribing 2 of 3\u2026 43%"},
      {"one item at a half", of({running(0.5)}), none, std::nullopt, Note{Note::Transcribing{50, 0, 1}},
       "Transcribing\u2026 50%"},
      {"progress out of range", of({running(7), queued()}), none, std::nullopt, Note{Note::Transcribing{100, 0, 2}},
       "Transcribing 1 of 2\u2026 100%"},
      {"a failure while work waits", of({failed("disk full"), queued()}), none, std::nullopt,
       Note{Note::Transcribing{0, 0, 2}}, "Transcribing 1 of 2\u2026 0%"},
      {"a failure once the queue is empty", of({ready(), failed("disk full")}), none, std::nullopt,
       Note{Note::Failed{"disk full"}}, "The transcripts failed: disk full"},
      {"an unreadable file", of({State{State::Unavailable{}}}), none, std::nullopt,
       Note{Note::Failed{"a file can't be read"}}, "The transcripts failed: a file can't be read"},
      {"a download overrides everything", of({ready()}), spoken, Download{}, Note{Note::Downloading{}},
       "Downloading the speech model\u2026"},
      {"a download at a percent", std::nullopt, none, Download{12}, Note{Note::Downloading{12}},
       "Downloading the speech model\u2026 12%"},
  };
  for (const auto& c : cases) {
    const Note note = Note::of(c.check, c.words, c.download);
    EXPECT_EQ(note, c.note) << c.name;
    EXPECT_EQ(note.text(), c.text) << c.name;
  }
}

}  // namespace
}  // namespace corvelin::app::transcript
