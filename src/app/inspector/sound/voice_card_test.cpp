/*
 * Checks the card as text: line() turns a row into one string, and the tests compare runs of those
 * strings with what is expected. Small builders make steps, clips and tracks, and whole() passes
 * the project to card() with its tracks as the scope. Sound checks, kits and questions are filled
 * in by hand, so the wording and order of rows are tested without running a job. The expected
 * strings repeat the card's wording, so a change of text there has to be made here too.
 */
#include "app/inspector/sound/voice_card.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/inspector/sound/auphonic_ask.h"
#include "app/inspector/sound/kit_voice.h"
#include "app/inspector/sound/sound_check.h"
#include "app/inspector/voice/voice_scope.h"
#include "core/model/project.h"
#include "core/model/testing/test_timeline.h"

namespace corvelin::app::inspector::voice::voice_card_test {
namespace {

using namespace test_timeline;
using sound::AuphonicCheck;
using sound::SoundCheck;
using sound::VoiceStage;
using Lines = std::vector<std::string>;

// A row as one line: its kind and what it shows, with the disabled controls marked.
std::string line(const Row& row) {
  // A slider without a value prints as 0, so a missing value and a real zero look the same in
  // these strings.
  if (const auto* s = std::get_if<Row::Slider>(&row.value))
    return "slider " + s->slider.label + " " + s->slider.format.show(s->slider.value.value_or(0));
  // Keeps the two sorts of note apart, so a test can tell a line drawn under its control from the
  // control's tip.
  if (const auto* n = std::get_if<Row::Note>(&row.value)) return (n->shown ? "shown note " : "note ") + n->text;
  if (const auto* t = std::get_if<Row::Toggle>(&row.value))
    return "toggle " + t->label + " " + std::to_string(t->state);
  // The label sits in the row's note field, which is how the card builds it. A "-" means no chip
  // is lit, unlike "off", which is a chip of its own.
  if (const auto* g = std::get_if<Row::Segmented>(&row.value))
    return "choice " + g->note.value_or("") + " " + g->value.value_or("-") + (g->disabled ? " disabled" : "");
  if (const auto* a = std::get_if<Row::Action>(&row.value)) return "action " + a->label;
  if (const auto* f = std::get_if<Row::Fact>(&row.value)) return "fact " + f->label + " " + f->value;
  if (const auto* c = std::get_if<Row::Chips>(&row.value)) return "chips " + c->value.value_or("-");
  if (const auto* h = std::get_if<Row::Hold>(&row.value)) return "hold " + h->label + (h->disabled ? " disabled" : "");
  // Row kinds without a branch above come out alike, so add a branch before testing a new one.
  return "other";
}

Lines lines(const Card& card) {
  // The scope's words take the first place, so the card's rows start at index 1. A card without a
  // scope, as when there is no speech, prints "(-)".
  Lines out{"(" + card.scope.value_or("-") + ")"};
  for (const Row& row : card.rows) out.push_back(line(row));
  return out;
}

// The lines of the card from the first that starts with `from`, `count` of them.
Lines part(const Card& card, std::string_view from, std::size_t count) {
  // Finds the first line with that beginning, so `from` has to be long enough not to hit an
  // earlier row: "slider Amount" would stop at the de-esser's even when the leveler's is meant.
  const Lines all = lines(card);
  const auto at = std::find_if(all.begin(), all.end(), [&](const std::string& l) { return l.starts_with(from); });
  // A miss gives a line of its own instead of an empty list, which lets a test state that a row is
  // absent.
  if (at == all.end()) return {"no " + std::string(from)};
  // Cut short at the end of the card. Asking for two lines and getting one therefore shows that
  // the row found is the last.
  return Lines(at, at + std::min<std::ptrdiff_t>(count, all.end() - at));
}

// Auto and without parameters unless told otherwise, so tests that need a preset or a target set
// it on the result.
VoiceStep step(VoiceStepKind kind, VoiceStrength strength = VoiceStrength::automatic()) {
  VoiceStep s;
  s.type = kind;
  s.strength = strength;
  return s;
}

// Replaces the clip's audio settings as a whole, so the chain is the one thing in them that
// differs from the defaults.
Clip own(Clip clip, VoiceChain chain) {
  clip.audio = AudioProperties{};
  clip.audio->voiceChain = std::move(chain);
  return clip;
}

// A one-second clip with a chain made from a denoise threshold. Clips made this way share one
// recording unless another media id is given.
Clip older_denoise(std::string id, double start, double threshold, std::string media = "med_a") {
  return own(media_clip(std::move(id), start, 1, std::move(media)), VoiceChain::denoise(threshold));
}

// The id serves as the name too, which is why "Mic" turns up in the card's words about the track.
Track speech(std::string id, std::vector<Clip> clips, std::optional<VoiceChain> chain = std::nullopt) {
  Track t = audio(id, id, RippleMode::cut, std::move(clips));
  t.voiceChain = std::move(chain);
  return t;
}

// Three recordings on one Mic track whose chain is the given one.
Project three_files(VoiceChain chain) {
  // Each clip plays a recording of its own, so the card counts three files. The clips have no
  // chains and follow the track's.
  Project p = test_timeline::timeline(
      {speech("Mic", {media_clip("a", 0, 1, "med_a"), media_clip("b", 1, 1, "med_b"), media_clip("c", 2, 1, "med_c")},
              std::move(chain))});
  p.media.push_back(MediaItem::with_id("med_b", "/media/b.wav", MediaKind::audio, MediaRole::other));
  p.media.push_back(MediaItem::with_id("med_c", "/media/c.wav", MediaKind::audio, MediaRole::other));
  return p;
}

// Says there is a chain somewhere in the project unless told otherwise, whatever the project
// holds. A test of the disabled Before control has to pass false.
Card whole(const Project& p, const std::optional<SoundCheck>& check = std::nullopt, bool any_chain = true,
           const std::optional<sound::KitVoice>& kit = std::nullopt,
           const std::optional<sound::AuphonicAsk>& ask = std::nullopt) {
  return card(p, Scope::tracks_of(p), check, any_chain, kit, ask);
}

// Covers the three states of the toggle for picked clips: none, all or some of them with a chain
// of their own. The mixed case reads as the whole track in both the scope and the note.
TEST(VoiceCard, ScopeAndHeadRows) {
  const Project p = test_timeline::timeline(
      {speech("Mic", {media_clip("plain", 0, 1), own(media_clip("own1", 1, 1), VoiceChain::denoise(-30)),
                      own(media_clip("own2", 2, 1), VoiceChain{{step(VoiceStepKind::deEss)}})})});
  const struct {
    const char* name;
    std::vector<std::string> picked;
    Lines head;
  } cases[] = {
      {"one clip following the track",
       {"plain"},
       {"(whole Mic track)", "toggle Just this clip 0", "note Off: these set the whole Mic track."}},
      {"two clips with chains of their own",
       {"own1", "own2"},
       {"(these 2 clips)", "toggle Just these clips 1", "note Its own chain: the track's doesn't touch it."}},
      {"some with and some without",
       {"own1", "plain", "own2"},
       {"(whole Mic track)", "toggle Just these clips 2", "note Off: these set the whole Mic track."}},
  };
  for (const auto& c : cases) {
    const Card shown = card(p, Scope::selection(p, c.picked), std::nullopt, true, std::nullopt, std::nullopt);
    const Lines all = lines(shown);
    // Scope, toggle and note are the first three lines whenever clips are picked, so the range is
    // there to compare.
    EXPECT_EQ(Lines(all.begin(), all.begin() + 3), c.head) << c.name;
    // Picked clips never get the whole-track rows.
    EXPECT_EQ(part(shown, "action Make", 1), Lines{"no action Make"}) << c.name;
  }
  // The first picked clip's own chain is the one shown: a de-esser, no denoise.
  const Card both = card(p, Scope::selection(p, {"own2", "own1"}), std::nullopt, true, std::nullopt, std::nullopt);
  // An automatic de-esser sits at half, hence 50 %. The clips are picked in the reverse of their
  // order in time, which shows that the order of picking decides.
  EXPECT_EQ(part(both, "toggle De-ess", 2), (Lines{"toggle De-ess 1", "slider Amount 50 %"}));
  EXPECT_EQ(part(both, "choice Denoise", 1), Lines{"choice Denoise off"});
}

// Without speech to work on, the whole list is compared, so a control slipping into that card
// would fail the test. With speech, the rows on the kit come right after the scope line.
TEST(VoiceCard, NoSpeechAndKitRows) {
  Project locked = test_timeline::timeline({speech("Mic", {media_clip("m", 0, 1)})});
  locked.audioTracks[0].locked = true;
  EXPECT_EQ(
      lines(whole(locked)),
      (Lines{"(-)",
             "note The speech is on a locked track, so its voice chain can't change. Unlock it on the timeline."}));
  EXPECT_EQ(lines(whole(test_timeline::timeline({}))),
            (Lines{"(-)", "note No speech on the timeline to set a voice chain on."}));

  const Project p = test_timeline::timeline({speech("Mic", {media_clip("m", 0, 1)})});
  EXPECT_EQ(lines(whole(p))[1], "note No kit on this project. Apply one to keep this chain in it.");
  // The title carries the version and the name doesn't: a chain that follows the kit is shown with
  // the title, while saving speaks of the name's next version.
  sound::KitVoice kit{"Acme v3", "Acme", std::nullopt, true};
  EXPECT_EQ(lines(whole(p, std::nullopt, true, kit))[1], "note From kit Acme v3");
  kit.follows_kit = false;
  const Lines saving = lines(whole(p, std::nullopt, true, kit));
  EXPECT_EQ(Lines(saving.begin() + 1, saving.begin() + 3),
            (Lines{"action Save to kit",
                   "note Saves this chain as kit Acme's next version and moves the project onto "
                   "it. Undo moves it back; the new version stays in the kit."}));
}

TEST(VoiceCard, ChainsCarriedFromTheOlderCleanUp) {
  // The thresholds differ, yet the clips are shown as one denoise on Auto for the track.
  const Project folded = test_timeline::timeline(
      {speech("Mic", {older_denoise("a", 0, -50), older_denoise("b", 1, -40), older_denoise("c", 2, -44)})});
  const Card shown = whole(folded);
  // Two lines are asked for and one comes back, so no note about clips with chains of their own
  // follows: these clips count as following the track.
  EXPECT_EQ(part(shown, "choice Denoise", 1), Lines{"choice Denoise auto"});
  EXPECT_EQ(part(shown, "note Clean up voice", 2),
            Lines{"note Clean up voice set this on each clip; a change here makes it the track's."});

  Project apart = folded;
  // One extra step on the middle clip is enough to undo the folding for the track. The count then
  // becomes 3, not 1, because the other two no longer pass as following either.
  apart.audioTracks[0].clips[1].audio->voiceChain->steps.push_back(step(VoiceStepKind::deEss));
  EXPECT_EQ(
      part(whole(apart), "note 3 clips", 2),
      (Lines{"note 3 clips have a chain of their own and don't follow these.", "action Make them follow the track"}));
  EXPECT_EQ(part(whole(apart), "note Clean up voice", 1), Lines{"no note Clean up voice"});

  // One clip follows the track's leveler and the other has an EQ of its own, so 2 clips less 1
  // following gives 1 and the singular wording.
  const Project one = test_timeline::timeline(
      {speech("Mic", {media_clip("a", 0, 1), own(media_clip("b", 1, 1), VoiceChain{{step(VoiceStepKind::eq)}})},
              VoiceChain{{step(VoiceStepKind::leveler)}})});
  EXPECT_EQ(part(whole(one), "note 1 clip", 2),
            (Lines{"note 1 clip has a chain of its own and doesn't follow these.", "action Make it follow the track"}));
}

TEST(VoiceCard, DeReverbAndDenoiseFollowTheFiles) {
  SoundCheck all_ready;
  for (const char* media : {"med_a", "med_b", "med_c"}) {
    all_ready.voices[media] = VoiceStage::ready();
    all_ready.dereverbs[media] = VoiceStage::ready();
  }
  // The second file gets no note on purpose: the expected text goes from a.mov straight to c.wav.
  all_ready.dereverb_notes["med_a"] = {"a.mov", "strong"};
  all_ready.dereverb_notes["med_c"] = {"c.wav", "light"};
  // The same picks for both steps, so the cases differ only in how they are worded: de-reverb
  // shows them in place of its done text, denoise after it.
  all_ready.denoise_notes = all_ready.dereverb_notes;
  SoundCheck one_ready;
  // One file out of three has its room taken out. For denoise the same file is ready while another
  // has failed and the third has no stage, so the failure has to win over the count.
  one_ready.dereverbs["med_b"] = VoiceStage::ready();
  one_ready.voices["med_b"] = VoiceStage::ready();
  one_ready.voices["med_a"] = VoiceStage::failed("the model is missing");
  // This computer has no denoiser: its jobs wait or fail, and voices cleaned before still play.
  SoundCheck no_model = one_ready;
  // The failed file is still in this check, so the case also shows that the missing model's text
  // takes the place of the failure's.
  no_model.denoiser_missing = "The model isn't here. Put its files in its folder.";
  SoundCheck no_model_all_ready = all_ready;
  // With a cleaned voice for each file, the missing model must leave no trace on the card.
  no_model_all_ready.denoiser_missing = no_model.denoiser_missing;

  const VoiceChain automatic{{step(VoiceStepKind::deReverb), step(VoiceStepKind::denoise)}};
  // 1.5 is past full and lights that chip; 0.3 lies between the named strengths, so no chip is lit
  // and a note gives the amount.
  const VoiceChain amounts{{step(VoiceStepKind::deReverb, VoiceStrength::amount(1.5)),
                            step(VoiceStepKind::denoise, VoiceStrength::amount(0.3))}};
  const struct {
    const char* name;
    Project project;
    std::optional<SoundCheck> check;
    Lines dereverb;
    Lines denoise;
  } cases[] = {
      {"auto, all ready, two picked",
       three_files(automatic),
       all_ready,
       {"choice De-reverb auto", "note Auto picked a.mov: strong; c.wav: light."},
       {"choice Denoise auto",
        "note The noise is out of the voice and the room turned down between words. Auto picked a.mov: strong; c.wav: "
        "light."}},
      {"amounts, one of three ready, one failed",
       three_files(amounts),
       one_ready,
       {"choice De-reverb full",
        "note Taking the room out of the voice (1 of 3 files). It plays without the de-reverb until that's done."},
       {"choice Denoise -", "note Set to 0.3 (7.2 dB cap) elsewhere.",
        "note Couldn't clean the voice, so it plays the original: the model is missing"}},
      {"no model, one of three cleaned before",
       three_files(automatic),
       no_model,
       {"choice De-reverb auto",
        "note Taking the room out of the voice (1 of 3 files). It plays without the de-reverb until that's done."},
       {"choice Denoise auto", "note The voice plays without the denoise until its model is on this computer.",
        "shown note The model isn't here. Put its files in its folder."}},
      {"no model, every file cleaned before",
       three_files(automatic),
       no_model_all_ready,
       {"choice De-reverb auto", "note Auto picked a.mov: strong; c.wav: light."},
       {"choice Denoise auto",
        "note The noise is out of the voice and the room turned down between words. Auto picked a.mov: strong; c.wav: "
        "light."}},
      {"one file, no check yet",
       test_timeline::timeline({speech("Mic", {media_clip("a", 0, 1)}, automatic)}),
       std::nullopt,
       {"choice De-reverb auto",
        "note Taking the room out of the voice. It plays without the de-reverb until that's done."},
       {"choice Denoise auto", "note Cleaning the voice. It plays the original until that's done."}},
      {"no steps",
       three_files(VoiceChain{}),
       all_ready,
       {"choice De-reverb off",
        "note Takes the room's echo out of the voice, ahead of the denoise. Auto leaves a dry room alone."},
       {"choice Denoise off", "note Takes the noise out of the voice, then turns the room down between words."}},
  };
  for (const auto& c : cases) {
    const Card shown = whole(c.project, c.check);
    // As many rows are taken as the case lists, so a case with a note on the strength compares
    // three and the others two.
    EXPECT_EQ(part(shown, "choice De-reverb", c.dereverb.size()), c.dereverb) << c.name;
    EXPECT_EQ(part(shown, "choice Denoise", c.denoise.size()), c.denoise) << c.name;
  }
}

// Three things that change the denoise control: the older setting on a clip, an active Auphonic
// step, and, for Auphonic's own rows, a preset the card doesn't know.
TEST(VoiceCard, TheEarlierCleanUpAndAuphonicOnDisableTheTwo) {
  Clip isolated = media_clip("a", 0, 1);
  isolated.audio = AudioProperties{};
  isolated.audio->voiceIsolation = 0.5;
  // No chain and no check are given, so the older setting on the clip is the one thing that can
  // take the light off the Off chip.
  const Card older = whole(test_timeline::timeline({speech("Mic", {isolated})}));
  EXPECT_EQ(part(older, "choice Denoise", 2),
            (Lines{"choice Denoise -",
                   "note The earlier voice clean-up, from before. Pick one to replace it, or Off to take it away."}));

  VoiceStep aligned = step(VoiceStepKind::auphonic, VoiceStrength::amount(0.4));
  aligned.params["preset"] = ParamValue::string("aligned");
  const Card on = whole(three_files(VoiceChain{{aligned, step(VoiceStepKind::denoise)}}));
  // No check is given, so the section stops at its note on looking at the files. The 0.4 is shown
  // as 40 %, in the slider that the aligned preset alone brings.
  EXPECT_EQ(part(on, "toggle Clean up", 4), (Lines{"toggle Clean up with Auphonic 1", "choice Auphonic aligned",
                                                   "slider Strength 40 %", "note Looking at the files\u2026"}));
  EXPECT_EQ(part(on, "choice De-reverb", 2),
            (Lines{"choice De-reverb off disabled", "note Auphonic takes the echo out while it's on."}));
  // The control is disabled but keeps Auto lit, as the denoise step is still in the chain;
  // de-reverb, which has none, stays at Off.
  EXPECT_EQ(part(on, "choice Denoise", 2),
            (Lines{"choice Denoise auto disabled", "note Auphonic takes the noise out while it's on."}));

  // A preset the card has no chip for falls back to Studio Voice, and the strength slider gives
  // way to the note.
  VoiceStep unknown = step(VoiceStepKind::auphonic);
  unknown.params["preset"] = ParamValue::string("opera");
  EXPECT_EQ(part(whole(three_files(VoiceChain{{unknown}})), "choice Auphonic", 2),
            (Lines{"choice Auphonic studioVoice",
                   "note Studio Voice rebuilds the voice, so it replaces it at full strength (lined up by the speech). "
                   "Turn Auphonic off, or hold Before, to hear the original."}));
}

// Follows the files through the Auphonic section: failed, running and waiting on a key at once,
// then finished, then with a question open.
TEST(VoiceCard, AuphonicFiles) {
  const Project p = three_files(VoiceChain{{step(VoiceStepKind::auphonic)}});
  // Sets the phase and nothing else, so the job has no error text, no check result and no credits
  // used. The expected lines show the wording for those gaps.
  auto job = [](auphonic::AuphonicPhase phase) {
    auphonic::AuphonicJob j;
    j.phase = phase;
    return j;
  };
  SoundCheck check;
  check.auphonic["med_a"] = {auphonic_jobs::TargetState::of(job(auphonic::AuphonicPhase::Failed)), "a.mov",
                             "/media/a.mov", 60};
  // A minute of sound is charged as three, hence "about 3 min". The file that waits on a key is
  // longer, but its line says nothing of credits.
  check.auphonic["med_b"] = {auphonic_jobs::TargetState::of(job(auphonic::AuphonicPhase::Started)), "b.wav",
                             "/media/b.wav", 60};
  check.auphonic["med_c"] = {auphonic_jobs::TargetState::key(), "c.wav", "/media/c.wav", 600};
  // The failed file brings "Try again", the running one "Stop", and either is enough for the
  // closing note that the original still plays.
  EXPECT_EQ(
      part(whole(p, check), "note a.mov", 6),
      (Lines{"note a.mov: didn't work: no reason given", "note b.wav: on Auphonic (about 3 min of credits)",
             "note c.wav: add your Auphonic key in Settings > Integrations to start", "action Try again", "action Stop",
             "note Until Auphonic's result is in, the original plays (without the de-reverb and denoise "
             "Auphonic replaces)."}));

  SoundCheck done;
  for (const char* media : {"med_a", "med_b", "med_c"}) {
    auphonic::AuphonicJob j = job(auphonic::AuphonicPhase::Done);
    // A quarter of an hour reads as 15 minutes. It is what was used, so the three-minute minimum
    // plays no part here.
    j.credits_used_hours = 0.25;
    done.auphonic[media] = {auphonic_jobs::TargetState::of(j), std::string(media) + ".wav", "", 30};
  }
  // De-reverb follows straight after the three files, which shows that finished jobs leave no
  // button and no waiting note behind.
  EXPECT_EQ(part(whole(p, done), "note med_a.wav", 4),
            (Lines{"note med_a.wav: cleaned; used 15 min of credits", "note med_b.wav: cleaned; used 15 min of credits",
                   "note med_c.wav: cleaned; used 15 min of credits", "choice De-reverb off disabled"}));

  // A question waiting for the person's answer stands in for everything else, on or off.
  const sound::AuphonicAsk ask{"Clean Up with Auphonic", {}, {"Upload 3 files?", "About 9 min of credits."}};
  // The finished check is passed along too, yet none of its lines may appear: the seventh line is
  // already De-reverb. It is disabled by the step in the chain, not by the question.
  for (const Project& project : {p, three_files(VoiceChain{})})
    EXPECT_EQ(part(whole(project, done, true, std::nullopt, ask), "toggle Clean up", 7),
              (Lines{project.audioTracks[0].voiceChain->steps.empty() ? "toggle Clean up with Auphonic 0"
                                                                      : "toggle Clean up with Auphonic 1",
                     "note Upload 3 files?", "note About 9 min of credits.", "action Upload and clean up",
                     "action Not now", "action Privacy settings",
                     "choice De-reverb " +
                         std::string(project.audioTracks[0].voiceChain->steps.empty() ? "off" : "off disabled")}));
}

TEST(VoiceCard, LaterSteps) {
  VoiceStep eq = step(VoiceStepKind::eq, VoiceStrength::amount(0.8));
  // Not among the card's presets, so the key itself has to show in both the fact and the chips.
  eq.params["preset"] = ParamValue::string("telephone");
  VoiceStep loudness = step(VoiceStepKind::loudness);
  // A target that isn't a number, so the slider falls back to the project's speech loudness.
  loudness.params["target"] = ParamValue::string("keyframed");
  VoiceStep leveler = step(VoiceStepKind::leveler);
  const Card shown = whole(three_files(VoiceChain{{leveler, eq, loudness}}));
  // Twelve rows from the leveler to the end of what Before says, so a row added or moved among
  // them fails here. The leveler has no target set and still shows one.
  EXPECT_EQ(part(shown, "toggle Leveler", 12),
            (Lines{"toggle Leveler 1", "slider Amount 50 %", "slider Aims at \u221220.0 dB",
                   "note Evens out loud and quiet passages; holds still in pauses.", "fact EQ telephone",
                   "chips telephone", "slider Strength 80 %", "toggle Loudness 1", "slider Target \u221220.0 LUFS",
                   "note Levels each clip to this, from what the chain puts out.", "hold Before",
                   "note Hold it, or H, to hear the voice without any of this. Nothing's saved."}));
  // With the steps off, the toggles and chips follow one another with no sliders between them.
  EXPECT_EQ(part(whole(three_files(VoiceChain{}), std::nullopt, false), "fact EQ", 5),
            (Lines{"fact EQ Off", "chips off", "toggle Loudness 0", "hold Before disabled",
                   "note Before plays the voice without the chain, once there's one on."}));
  VoiceStep warm = step(VoiceStepKind::eq);
  warm.params["preset"] = ParamValue::string("thinMicFix");
  // A preset from the card's list shows its label instead of its key, unlike the one above.
  EXPECT_EQ(part(whole(three_files(VoiceChain{{warm}})), "fact EQ", 1), Lines{"fact EQ Thin-mic fix"});
}

}  // namespace
}  // namespace corvelin::app::inspector::voice::voice_card_test
