/*
 * Turns a scope of speech and the last sound check into the rows of one card. card() first settles
 * which chain to show (the first track's, or the first clip's when the scope holds clips) and
 * which media files that speech plays. It then appends rows to a single vector, so the order of
 * the code is the order on screen. Auphonic's rows come before de-reverb and denoise because an
 * active Auphonic step disables both. Those two share state_note(), which boils the stages of
 * several files down to one sentence. Rows carry controls that name an edit; nothing here performs
 * one.
 */
#include "app/inspector/sound/voice_card.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "api/media_jobs/auphonic_jobs.h"
#include "app/inspector/field.h"
#include "app/inspector/format.h"
#include "app/inspector/read/rows.h"
#include "app/inspector/sound/auphonic_ask.h"
#include "app/inspector/sound/kit_voice.h"
#include "app/inspector/sound/sound_check.h"
#include "app/inspector/sound_control.h"
#include "app/inspector/voice/voice_scope.h"
#include "assets/auphonic/auphonic_run.h"
#include "core/editing/audio_levels.h"
#include "core/model/project.h"
#include "media/auphonic/auphonic_texts.h"

namespace corvelin::app::inspector::voice {
namespace {

using sound::AuphonicCheck;
using sound::SoundCheck;
using sound::VoiceStage;

// The service charges three minutes at least for a file.
double credit_hours(double seconds) { return std::max(seconds, 180.0) / 3600; }

// Wraps one VoiceControl alternative in the layers a row's field needs, so callers write just the
// alternative, as in control(VoiceControl::Eq{}).
template <class C>
Field control(C c) {
  return Field::sound(sound::SoundControl{sound::SoundControl::Voice{VoiceControl{std::move(c)}}});
}

Row note(std::string_view text) { return read::note_row(text); }
// A note the card draws as a line under its control rather than as the control's tip.
Row shown_note(std::string text) { return Row{Row::Note{std::move(text), true}}; }
Row action(std::string label, Field field) {
  return Row{Row::Action{std::move(label), std::nullopt, std::move(field)}};
}
// The state is 0 for off, 1 for on and 2 for mixed. card() passes 2 when some of the picked clips
// have a chain of their own and others don't.
Row toggle(std::string label, Field field, std::uint8_t state) {
  return Row{Row::Toggle{std::move(label), std::move(field), false, state}};
}
// A segmented control that may be disabled, labelled with its note.
Row segmented(std::string label, std::vector<Choice> choices, std::optional<std::string> value, Field field,
              bool disabled) {
  return Row{Row::Segmented{std::move(choices), std::move(label), std::move(value), std::move(field), disabled}};
}
using read::slider;
Format percent() { return Format{Format::Percent{0}}; }

// These keys are the ones strength_choice() returns. A key changed in one of the two places alone
// would leave its step with no chip lit.
std::vector<Choice> strength_choices() {
  return {Choice::create("off", "Off"), Choice::create("auto", "Auto"), Choice::create("gentle", "Gentle"),
          Choice::create("full", "Full")};
}

// The chip a step's strength lights: none for an amount between the named ones.
std::optional<std::string> strength_choice(const VoiceStep* step) {
  if (!step) return "off";
  if (step->strength.is_automatic()) return "auto";
  // The pointer is read unchecked, so this relies on a strength that isn't automatic holding an
  // amount.
  const double amount = *step->strength.as_amount();
  // An exact match, so 0.3 lights nothing and card() spells the amount out in a note instead. At
  // the top end the test is a range: 1.5 still lights Full.
  if (amount == 0.5) return "gentle";
  if (amount >= 1) return "full";
  return std::nullopt;
}

// Auto shows as the kind's usual amount: half for the de-esser and leveller, full for the rest.
double strength_number(const VoiceStep& step) {
  // A stored amount passes through as it is. The fallback below serves Auto, which has no number
  // but still needs a slider position: an Auto leveller shows 50 %, an Auto EQ 100 %.
  if (const double* amount = step.strength.as_amount()) return *amount;
  return step.type == VoiceStepKind::deEss || step.type == VoiceStepKind::leveler ? 0.5 : 1.0;
}

// The key a step keeps in its preset, then the chip's label, in chip order. Off isn't listed
// because it stands for having no EQ step; card() puts it in front.
constexpr std::pair<std::string_view, std::string_view> kEqPresets[] = {
    {"clear", "Clear"}, {"warm", "Warm"}, {"broadcast", "Broadcast"}, {"thinMicFix", "Thin-mic fix"}};

// Empty maps to point at while there is no check, so StateTexts gets valid pointers either way. At
// namespace scope they outlive the calls that borrow them.
const std::map<std::string, VoiceStage> kNoStages;
const std::map<std::string, std::pair<std::string, std::string>> kNoPicks;

// Which render a file-state note speaks of, and its words.
struct StateTexts {
  // Neither the pointers nor the views in this struct own anything. card() builds it inside the
  // call to state_note() from the check and string literals, which outlive that call. Both maps
  // are looked up by media id.
  const std::map<std::string, VoiceStage>* stages = nullptr;
  // For a file, the name to show and then what Auto picked; state_note() joins the two as "a.mov:
  // strong".
  const std::map<std::string, std::pair<std::string, std::string>>* picks = nullptr;
  std::string_view failed;    // "...: {}"
  std::string_view progress;  // "...{}..."
  std::string_view done;
  bool picks_replace = false;  // de-reverb: the picks stand in place of the done text
};

// Replaces the first "{}" and no later one; a text without the mark comes back unchanged. An empty
// value closes the gap, so "Cleaning the voice{}." becomes "Cleaning the voice."
std::string fill(std::string_view text, std::string_view value) {
  std::string out(text);
  if (const std::size_t at = out.find("{}"); at != std::string::npos) out.replace(at, 2, value);
  return out;
}

// The count carries its own leading space, so the sentence it is filled into reads right with or
// without it. One file needs no count and gives an empty string; one ready out of three gives " (1
// of 3 files)".
std::string files_count(std::size_t ready, std::size_t files) {
  if (files < 2) return {};
  return " (" + std::to_string(ready) + " of " + std::to_string(files) + " files)";
}

// Sums up the files in a fixed order of precedence: no check yet, then a failure, then files still
// to come, then done. The caller passes a step that is on, since its strength decides whether
// Auto's picks are told.
std::string state_note(const std::vector<std::string>& files, const std::optional<SoundCheck>& check,
                       const VoiceStep& step, const StateTexts& texts) {
  if (!check) return fill(texts.progress, files_count(0, files.size()));
  std::size_t ready = 0;
  for (const std::string& file : files) {
    const auto found = texts.stages->find(file);
    // A file the check has no stage for counts as still to come, not as failed.
    if (found == texts.stages->end()) continue;
    // One failure speaks for the whole step, even with other files ready. The list is sorted by
    // media id, so with several failures the lowest id's reason is shown.
    if (found->second.kind == VoiceStage::Kind::Failed) return fill(texts.failed, found->second.text);
    ready += found->second.kind == VoiceStage::Kind::Ready;
  }
  if (ready < files.size()) return fill(texts.progress, files_count(ready, files.size()));
  std::string picked;
  // A fixed amount has nothing picked for it, so notes are read for Auto alone. Files without a
  // note are skipped: with notes for the first and third of three files the result is "a.mov:
  // strong; c.wav: light".
  if (step.strength.is_automatic())
    for (const std::string& file : files)
      if (const auto found = texts.picks->find(file); found != texts.picks->end())
        picked += (picked.empty() ? "" : "; ") + found->second.first + ": " + found->second.second;
  if (picked.empty()) return std::string(texts.done);
  if (texts.picks_replace) return "Auto picked " + picked + ".";
  return std::string(texts.done) + " Auto picked " + picked + ".";
}

// True for an empty list, as std::all_of is. A file with no stage makes it false.
bool all_ready(const std::vector<std::string>& files, const std::map<std::string, VoiceStage>& stages) {
  return std::all_of(files.begin(), files.end(), [&](const std::string& file) {
    const auto found = stages.find(file);
    return found != stages.end() && found->second.kind == VoiceStage::Kind::Ready;
  });
}

// Shared by a question already put to the person and by the one auphonic_rows() drafts from files
// that need consent, so both offer the same three answers.
void question_rows(std::vector<Row>& rows, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) rows.push_back(note(line));
  rows.push_back(action("Upload and clean up", control(VoiceControl::AuphonicAllow{})));
  rows.push_back(action("Not now", control(VoiceControl::AuphonicNotNow{})));
  rows.push_back(action("Privacy settings", control(VoiceControl::AuphonicPrivacy{})));
}

// False for files still waiting on a key or on consent, not just for unfinished jobs.
// auphonic_rows() counts on that to tell whether the original is still playing.
bool job_done(const AuphonicCheck& c) {
  return c.state.kind == auphonic_jobs::TargetState::Kind::Job && c.state.job &&
         c.state.job->phase == auphonic::AuphonicPhase::Done;
}

// One line per file: how far its clean-up has got.
std::string auphonic_line(const AuphonicCheck& c) {
  using Kind = auphonic_jobs::TargetState::Kind;
  using auphonic::AuphonicPhase;
  std::string state;
  if (c.state.kind == Kind::Key) {
    state = "add your Auphonic key in Settings > Integrations to start";
  } else if (!c.state.job) {
    // No key is wanted and no job exists yet. Files waiting on consent have to be kept out by the
    // caller, which auphonic_rows() does, or they would read as starting.
    state = "starting\u2026";
  } else {
    const auphonic::AuphonicJob& job = *c.state.job;
    if (job.phase == AuphonicPhase::Done) {
      state = job.check ? "cleaned, " + auphonic::describe(*job.check) : std::string("cleaned");
      if (job.credits_used_hours)
        state += "; used " + auphonic::describe_credits(*job.credits_used_hours) + " of credits";
    } else if (job.phase == AuphonicPhase::Failed) {
      state = "didn't work: " + (job.error ? *job.error : std::string("no reason given"));
    } else {
      // Takes the larger of the job's own estimate and the one from the file's length. A 60 second
      // file is raised to 180 seconds, 0.05 hours, so the line says at least 3 minutes.
      const double hours = std::max(job.credits_estimate_hours, credit_hours(c.seconds));
      state = auphonic::describe(job) + " (about " + auphonic::describe_credits(hours) + " of credits)";
    }
  }
  return c.name + ": " + state;
}

// Goes from the step's settings to its files and returns early wherever the later rows would have
// nothing to rest on: a question is open, the step is off, or no check has come in.
void auphonic_rows(std::vector<Row>& rows, const VoiceChain* chain, const std::vector<std::string>& files,
                   const std::optional<SoundCheck>& check, const std::optional<sound::AuphonicAsk>& ask) {
  const VoiceStep* step = chain ? chain->active(VoiceStepKind::auphonic) : nullptr;
  rows.push_back(toggle("Clean up with Auphonic", control(VoiceControl::Auphonic{}), step ? 1 : 0));
  // An open question replaces the rest of this section whether the step is on or off, so it is
  // tested before the step is. The toggle above it still shows the chain's real state.
  if (ask) return question_rows(rows, ask->lines);
  if (!step) {
    rows.push_back(
        note("Sends each voice file, whole, to Auphonic on your own key, and plays what comes back. Its "
             "de-reverb and denoise replace the two below. Asks before the first upload."));
    return;
  }
  // Tested for one preset alone, so whatever else preset_of() gives lights Studio Voice. Without
  // this choice there is no strength to set, which is why the slider belongs to one branch.
  const bool aligned = auphonic_jobs::preset_of(*step) == auphonic::AuphonicPreset::Aligned;
  rows.push_back(segmented(
      "Auphonic", {Choice::create("studioVoice", "Studio Voice"), Choice::create("aligned", "Without Studio Voice")},
      aligned ? "aligned" : "studioVoice", control(VoiceControl::AuphonicPreset{}), false));
  if (aligned)
    rows.push_back(slider("Strength", control(VoiceControl::Amount{VoiceStepKind::auphonic}), strength_number(*step), 0,
                          1, 0.05, percent()));
  else
    rows.push_back(
        note("Studio Voice rebuilds the voice, so it replaces it at full strength (lined up by the speech). "
             "Turn Auphonic off, or hold Before, to hear the original."));
  if (!check) {
    rows.push_back(note("Looking at the files\u2026"));
    return;
  }
  // Points into the check's own map, which must stay unchanged until the loop below is done. Files
  // without an entry get no line and don't count as pending.
  std::vector<const AuphonicCheck*> checks;
  std::vector<UploadPlanFile> plan;
  for (const std::string& file : files)
    if (const auto found = check->auphonic.find(file); found != check->auphonic.end()) {
      checks.push_back(&found->second);
      // Files that need consent are gathered into one plan, so a single question covers them
      // together rather than one for each.
      if (found->second.state.kind == auphonic_jobs::TargetState::Kind::Consent)
        plan.push_back({file, found->second.path, found->second.seconds, credit_hours(found->second.seconds)});
    }
  if (!plan.empty()) question_rows(rows, consent_text(plan));
  bool retry = false, stop = false, pending = false;
  for (const AuphonicCheck* c : checks) {
    // Files waiting on consent are already covered by the question above, so they get no line of
    // their own.
    if (c->state.kind != auphonic_jobs::TargetState::Kind::Consent) rows.push_back(note(auphonic_line(*c)));
    if (c->state.kind == auphonic_jobs::TargetState::Kind::Job) {
      // A state can be of the Job kind before it holds a job. The empty phase then leaves retry
      // alone but sets stop, since a job that is starting can be stopped.
      const auto phase = c->state.job ? std::optional(c->state.job->phase) : std::nullopt;
      retry |= phase == auphonic::AuphonicPhase::Failed || phase == auphonic::AuphonicPhase::Cancelled;
      // The test for an empty phase has to come first, because it guards the dereferences after
      // it.
      stop |= !phase || (*phase != auphonic::AuphonicPhase::Done && *phase != auphonic::AuphonicPhase::Failed &&
                         *phase != auphonic::AuphonicPhase::Cancelled);
    }
    pending |= !job_done(*c);
  }
  // Flags are gathered over the files, so one failed and one running file put both buttons up,
  // once each.
  if (retry) rows.push_back(action("Try again", control(VoiceControl::AuphonicRetry{})));
  if (stop) rows.push_back(action("Stop", control(VoiceControl::AuphonicCancel{})));
  if (pending)
    rows.push_back(
        note("Until Auphonic's result is in, the original plays (without the de-reverb and denoise Auphonic "
             "replaces)."));
}

}  // namespace

Card card(const Project& project, const Scope& scope, const std::optional<SoundCheck>& check, bool any_chain,
          const std::optional<sound::KitVoice>& kit, const std::optional<sound::AuphonicAsk>& ask) {
  // Has to come first: the code below takes scope.tracks.front() without asking whether there is
  // one. One locked speech track is enough to choose the text about unlocking.
  if (scope.tracks.empty()) {
    const auto speech = audio_levels::speech_clips(project);
    const bool locked = std::any_of(speech.begin(), speech.end(), [](const auto& pair) { return pair.first->locked; });
    return Card{"Voice",
                {note(locked ? "The speech is on a locked track, so its voice chain can't change. Unlock it on the "
                               "timeline."
                             : "No speech on the timeline to set a voice chain on.")},
                std::nullopt,
                std::nullopt,
                std::nullopt};
  }

  // Holds a copy of the chain, and the pointer below refers to it, so it must not be assigned
  // again once the steps have been looked up.
  std::optional<VoiceChain> shown;
  // Several tracks or clips can be in scope, but the first alone decides what the controls show. A
  // first clip without audio settings leaves no chain, and the steps read as off.
  if (scope.clips.empty())
    shown = track_chain(*scope.tracks.front());
  else if (const Clip& first = *scope.clips.front(); first.audio)
    shown = first.audio->voiceChain;
  const VoiceChain* chain = shown ? &*shown : nullptr;
  const auto active = [&](VoiceStepKind kind) { return chain ? chain->active(kind) : nullptr; };

  const std::vector<const Clip*> playing = scope.clips.empty() ? scope.playing() : scope.clips;
  std::vector<std::string> files;
  {
    // The set counts a recording once however many clips are cut from it, and sorts by media id.
    // That keeps the "1 of 3 files" count honest and the order of notes steady.
    std::set<std::string> distinct;
    for (const Clip* clip : playing)
      if (const MediaContent* media = clip->content.as_media()) distinct.insert(media->mediaID);
    files.assign(distinct.begin(), distinct.end());
  }

  std::vector<Row> rows;
  if (!scope.picked.empty()) {
    const std::size_t own = static_cast<std::size_t>(std::count_if(
        scope.picked.begin(), scope.picked.end(), [](const auto& pair) { return has_own(*pair.first, *pair.second); }));
    // Two picked clips that both have a chain give 1, none gives 0, and two out of three give 2.
    // The mixed state shares the "Off" note, as the track is then what the rows below set.
    const std::uint8_t state = own == scope.picked.size() ? 1 : own == 0 ? 0 : 2;
    rows.push_back(toggle(scope.picked.size() == 1 ? "Just this clip" : "Just these clips",
                          control(VoiceControl::JustThisClip{}), state));
    rows.push_back(note(state == 1 ? std::string("Its own chain: the track's doesn't touch it.")
                                   : "Off: these set the whole " + scope.tracks.front()->name + " track."));
  } else if (!kit) {
    rows.push_back(note("No kit on this project. Apply one to keep this chain in it."));
  } else if (kit->follows_kit) {
    rows.push_back(note("From kit " + kit->title));
  } else {
    rows.push_back(action("Save to kit", control(VoiceControl::SaveToKit{})));
    rows.push_back(note("Saves this chain as kit " + kit->name +
                        "'s next version and moves the project onto it. Undo moves it back; the new version stays in "
                        "the kit."));
  }

  auphonic_rows(rows, chain, files, check, ask);
  // Read from the chain, not from the job or an open question, so de-reverb and denoise are
  // disabled as soon as the step is on, even while the original still plays.
  const bool auphonic_on = active(VoiceStepKind::auphonic) != nullptr;

  const VoiceStep* dereverb = active(VoiceStepKind::deReverb);
  // The step's own strength stays lit while Auphonic disables the control, so the setting it will
  // go back to is still in sight.
  rows.push_back(segmented("De-reverb", strength_choices(), strength_choice(dereverb),
                           control(VoiceControl::DeReverb{}), auphonic_on));
  if (auphonic_on) {
    rows.push_back(note("Auphonic takes the echo out while it's on."));
  } else if (!dereverb) {
    rows.push_back(note("Takes the room's echo out of the voice, ahead of the denoise. Auto leaves a dry room alone."));
  } else {
    // No chip is lit for an amount between the named ones, so the note gives the number that would
    // otherwise be hidden.
    if (!strength_choice(dereverb)) rows.push_back(note("Set to " + dereverb->describe_strength() + " elsewhere."));
    rows.push_back(
        note(state_note(files, check, *dereverb,
                        {check ? &check->dereverbs : &kNoStages, check ? &check->dereverb_notes : &kNoPicks,
                         "Couldn't take the room out, so it plays without the de-reverb: {}",
                         "Taking the room out of the voice{}. It plays without the de-reverb until that's done.",
                         "The room's echo is out of the voice.", true})));
  }

  const VoiceStep* denoise = active(VoiceStepKind::denoise);
  // The older setting sits on the clips, not in the chain, and counts only while no denoise step
  // is on. One playing clip that has it is enough, and no chip is lit because it matches none of
  // the strengths.
  const bool older_clean_up = !denoise && std::any_of(playing.begin(), playing.end(), [](const Clip* clip) {
    return clip->audio && clip->audio->voiceIsolation > 0;
  });
  rows.push_back(segmented("Denoise", strength_choices(), older_clean_up ? std::nullopt : strength_choice(denoise),
                           control(VoiceControl::Denoise{}), auphonic_on));
  if (auphonic_on) {
    rows.push_back(note("Auphonic takes the noise out while it's on."));
  } else if (older_clean_up) {
    rows.push_back(note("The earlier voice clean-up, from before. Pick one to replace it, or Off to take it away."));
  } else if (!denoise) {
    rows.push_back(note("Takes the noise out of the voice, then turns the room down between words."));
  } else {
    if (!strength_choice(denoise)) rows.push_back(note("Set to " + denoise->describe_strength() + " elsewhere."));
    // Without the model nothing more can be cleaned on this computer, which the card says in plain sight;
    // voices cleaned before still play, so once every file has one the card reads as usual.
    if (check && check->denoiser_missing && !all_ready(files, check->voices)) {
      rows.push_back(note("The voice plays without the denoise until its model is on this computer."));
      rows.push_back(shown_note(*check->denoiser_missing));
    } else {
      // The last value is false here, so Auto's picks follow the done text instead of replacing it
      // as they do for de-reverb.
      rows.push_back(
          note(state_note(files, check, *denoise,
                          {check ? &check->voices : &kNoStages, check ? &check->denoise_notes : &kNoPicks,
                           "Couldn't clean the voice, so it plays the original: {}",
                           "Cleaning the voice{}. It plays the original until that's done.",
                           "The noise is out of the voice and the room turned down between words.", false})));
    }
  }

  const VoiceStep* de_ess = active(VoiceStepKind::deEss);
  rows.push_back(toggle("De-ess", control(VoiceControl::On{VoiceStepKind::deEss}), de_ess ? 1 : 0));
  if (de_ess)
    rows.push_back(slider("Amount", control(VoiceControl::Amount{VoiceStepKind::deEss}), strength_number(*de_ess), 0, 1,
                          0.05, percent()));

  const VoiceStep* leveler = active(VoiceStepKind::leveler);
  rows.push_back(toggle("Leveler", control(VoiceControl::On{VoiceStepKind::leveler}), leveler ? 1 : 0));
  if (leveler) {
    rows.push_back(slider("Amount", control(VoiceControl::Amount{VoiceStepKind::leveler}), strength_number(*leveler), 0,
                          1, 0.05, percent()));
    rows.push_back(slider("Aims at", control(VoiceControl::Target{VoiceStepKind::leveler}), leveler->number("target"),
                          -40, -10, 0.5, Format{Format::Decibels{}}));
    rows.push_back(note("Evens out loud and quiet passages; holds still in pauses."));
  }

  const VoiceStep* eq = active(VoiceStepKind::eq);
  const std::string preset = eq ? eq->text("preset") : std::string();
  // Starts as the stored key and is swapped for a label when the loop finds one. A preset not in
  // the list, such as "telephone", therefore still shows by its key.
  std::string eq_label = eq ? preset : std::string("Off");
  std::vector<Choice> eq_choices{Choice::create("off", "Off")};
  for (const auto& [key, label] : kEqPresets) {
    eq_choices.push_back(Choice::create(key, label));
    if (eq && preset == key) eq_label = label;
  }
  rows.push_back(Row::fact("EQ", eq_label));
  rows.push_back(Row{Row::Chips{std::move(eq_choices), eq ? preset : std::string("off"), control(VoiceControl::Eq{})}});
  if (eq)
    rows.push_back(slider("Strength", control(VoiceControl::Amount{VoiceStepKind::eq}), strength_number(*eq), 0, 1,
                          0.05, percent()));

  const VoiceStep* loudness = active(VoiceStepKind::loudness);
  rows.push_back(toggle("Loudness", control(VoiceControl::On{VoiceStepKind::loudness}), loudness ? 1 : 0));
  if (loudness) {
    // The project's speech loudness holds unless the step has a number of its own. A target stored
    // as something other than a number is passed over.
    double target = project.settings.speechLoudness;
    if (const auto found = loudness->params.find("target"); found != loudness->params.end())
      if (const double* fixed = found->second.as_number()) target = *fixed;
    rows.push_back(slider("Target", control(VoiceControl::Target{VoiceStepKind::loudness}), target, -40, -5, 0.5,
                          Format{Format::Lufs{}}));
    rows.push_back(note("Levels each clip to this, from what the chain puts out."));
  }

  // Goes by whether the project has a chain anywhere, not by the chain shown here.
  rows.push_back(Row{Row::Hold{"Before", control(VoiceControl::Before{}), !any_chain}});
  rows.push_back(note(any_chain ? "Hold it, or H, to hear the voice without any of this. Nothing's saved."
                                : "Before plays the voice without the chain, once there's one on."));

  // For the whole-track view alone; picked clips have the "Just this clip" toggle at the top for
  // the same matter.
  if (scope.picked.empty()) {
    if (std::any_of(scope.tracks.begin(), scope.tracks.end(), [](const Track* t) { return folded(*t).has_value(); }))
      rows.push_back(note("Clean up voice set this on each clip; a change here makes it the track's."));
    std::size_t own = 0;
    // Counts the clips that don't follow their track, over the tracks in scope. The sizes are
    // unsigned, so this relies on following() returning no more clips than the track has. Two
    // clips with one following give 1.
    for (const Track* track : scope.tracks) own += track->clips.size() - following(*track).size();
    if (own == 1) {
      rows.push_back(note("1 clip has a chain of its own and doesn't follow these."));
      rows.push_back(action("Make it follow the track", control(VoiceControl::FollowTrack{})));
    } else if (own > 1) {
      rows.push_back(note(std::to_string(own) + " clips have a chain of their own and don't follow these."));
      rows.push_back(action("Make them follow the track", control(VoiceControl::FollowTrack{})));
    }
  }

  return Card::scoped("Voice", scope.words(), std::move(rows));
}

}  // namespace corvelin::app::inspector::voice
