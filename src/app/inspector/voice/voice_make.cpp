/*
 * Picks a branch by the control's alternative, checks that the value is of the kind that control
 * takes, and builds a patch for one step or a request about the chains of clips. The planner turns
 * these into commands, and its refusal is passed on as it stands. Denoise may also add removals of
 * the older clean-up and change the label. An edit with no label and no commands means there is
 * nothing to do.
 */
#include "app/inspector/voice/voice_make.h"

#include <algorithm>
#include <cmath>
#include <compare>
#include <utility>

#include "app/inspector/edit_blocks.h"
#include "app/inspector/voice/voice_plan.h"
#include "app/inspector/voice/voice_scope.h"
#include "core/commands/command_args.h"
#include "core/editing/audio_levels.h"
#include "core/model/project.h"
#include "core/overloaded.h"
#include "core/params/voice_strength.h"
#include "media/auphonic/auphonic_preset.h"

namespace corvelin::app::inspector::voice {
namespace {

using Edit = timeline::Edit;
using voice_chain::StepChanges;
using voice_chain::StepPatch;
using Answer = Result<Edit, std::string>;

Answer refuse(std::string text) { return unexpected(std::move(text)); }
Answer nothing() { return Edit{}; }

Answer of(Result<Planned, std::string> planned) {
  if (!planned) return unexpected(std::move(planned.error()));
  return Edit{std::move(planned->label), std::move(planned->commands)};
}

// The kind travels only inside the callback, which wraps the patch it is handed as a change to
// that one kind of step.
Answer over_scope(const Project& project, const Targets& targets, VoiceStepKind kind, StepPatch patch) {
  return of(planned_scope(project, targets, patch, [kind](StepPatch p) { return one_step(kind, std::move(p)); }));
}

StepPatch enabled(bool on) {
  StepPatch patch;
  patch.enabled = on;
  return patch;
}

StepPatch strength(VoiceStrength s) {
  StepPatch patch;
  patch.strength = s;
  return patch;
}

// These three return null when the value is of another kind, and otherwise a pointer into value,
// good only while value lives. They convert nothing: the typed text 0.5 is not a number here,
// unlike in edit::number.
const std::string* text_of(const FieldInput& value) { return std::get_if<std::string>(&value.value); }
const bool* flag_of(const FieldInput& value) { return std::get_if<bool>(&value.value); }
const double* number_of(const FieldInput& value) { return std::get_if<double>(&value.value); }

// Compared exactly, so Auto and a leading space are both turned down before VoiceStrength::parse
// is asked.
bool is_strength_word(const std::string& text) { return text == "auto" || text == "gentle" || text == "full"; }

// The clips a denoise change covers: the voice clips, else the clips following each voice track's chain.
std::vector<std::string> covered(const Project& project, const Targets& targets) {
  if (!targets.voice_clips.empty()) return targets.voice_clips;
  std::vector<std::string> out;
  for (const std::string& id : targets.voice_tracks)
    if (const Track* track = project.track(id))
      for (const Clip* clip : following(*track)) out.push_back(clip->id);
  return out;
}

// The older voice clean-up off those clips: isolation back to 0 and its effects removed.
std::vector<EditCommand> without_older_clean_up(const Project& project, const std::vector<std::string>& ids) {
  std::vector<EditCommand> out;
  for (const std::string& id : ids) {
    const Clip* clip = project.clip(id);
    if (!clip || !clip->audio) continue;
    // Written only where isolation is not already 0, so clips without the older clean-up add no
    // commands.
    if (clip->audio->voiceIsolation != 0) out.push_back(audio_patch(id, "voiceIsolation", JSONValue(0.0)));
    for (const Effect& effect : clip->audio->effects)
      if (effect.type == "voiceCleanup") out.push_back(EditCommand{RemoveEffectArgs{id, effect.id}});
  }
  return out;
}

// Plans the denoise step and takes the older clean-up off the covered clips in the same edit. The
// removals are gathered first but joined to the plan only once it has succeeded, so a refusal
// carries none of them.
Answer denoise(const Project& project, const Targets& targets, const FieldInput& value) {
  const std::string* text = text_of(value);
  if (!text) return refuse("That isn't a denoise setting.");
  const std::vector<std::string> ids = covered(project, targets);
  std::vector<EditCommand> removals = without_older_clean_up(project, ids);
  const bool has_step = scope_has_step(project, targets, VoiceStepKind::denoise);
  StepPatch patch;
  if (*text == "off") {
    // With no step to switch off, the removals are the whole edit. Braces evaluate left to right,
    // so the label is chosen before the list is moved out.
    if (!has_step) return Edit{removals.empty() ? "" : "Remove Voice Clean-up", std::move(removals)};
    patch = enabled(false);
  } else if (is_strength_word(*text)) {
    Result<VoiceStrength, std::string> parsed = VoiceStrength::parse(*text);
    if (!parsed) return refuse(std::move(parsed.error()));
    patch = strength(*parsed);
    // Only a new step gets a threshold from the readings; for one already in scope the patch holds
    // the strength alone.
    if (!has_step) {
      std::vector<double> readings;
      for (const std::string& id : ids)
        if (const Clip* clip = project.clip(id))
          if (std::optional<double> reading = expander_threshold(*clip, targets.values)) readings.push_back(*reading);
      if (std::optional<double> threshold = first_threshold(std::move(readings)))
        patch.params["expanderThreshold"] = ParamValue::number(*threshold);
    }
  } else {
    return refuse(*text + " isn't off, auto, gentle or full.");
  }
  Answer planned = over_scope(project, targets, VoiceStepKind::denoise, std::move(patch));
  if (!planned) return planned;
  // The planner found nothing to change, so the edit is named after the removals, the only
  // commands it will hold.
  if (planned->commands.empty() && !removals.empty()) planned->label = "Remove Voice Clean-up";
  std::move(removals.begin(), removals.end(), std::back_inserter(planned->commands));
  return planned;
}

// Switching on first tries to split the picked clips from tracks with a folded chain, using direct
// commands. The planner is asked only when that gave no commands, or when switching off.
Answer just_this_clip(const Project& project, const Targets& targets, const FieldInput& value) {
  const bool* on = flag_of(value);
  if (!on) return refuse("That isn't on or off.");
  // Without this, an empty pick would still reach the loop and move shared chains to their tracks.
  if (targets.picked.empty()) return nothing();
  const auto picked = [&](const std::string& id) {
    return std::find(targets.picked.begin(), targets.picked.end(), id) != targets.picked.end();
  };
  if (*on) {
    // The shared chain moves to the track; the picked clips keep it as their own, the rest follow.
    std::vector<EditCommand> commands;
    for (const std::string& id : targets.voice_tracks) {
      const Track* track = project.track(id);
      const std::optional<Folded> shared = track ? folded(*track) : std::nullopt;
      if (!shared) continue;
      const JSONValue chain = JSONValue::from(shared->chain);
      commands.push_back(EditCommand{UpdateTrackArgs{id, edit::one("voiceChain", chain)}});
      // A null chain drops the clip's own copy. If a and b share a chain and only a is picked, b
      // gets null and a is left as it is.
      for (const std::string& clip : shared->clips)
        if (!picked(clip)) commands.push_back(audio_patch(clip, "voiceChain", JSONValue()));
      // A picked clip outside the shared group is given the chain outright, but only from the
      // track that holds it, as the pick may span several tracks.
      for (const std::string& clip : targets.picked)
        if (std::find(shared->clips.begin(), shared->clips.end(), clip) == shared->clips.end() &&
            std::any_of(track->clips.begin(), track->clips.end(), [&](const Clip& c) { return c.id == clip; }))
          commands.push_back(audio_patch(clip, "voiceChain", chain));
    }
    if (!commands.empty()) return Edit{"Change Voice Chain", std::move(commands)};
  }
  voice_chain::PlanRequest request;
  request.clips = targets.picked;
  request.own = *on;
  return of(planned(project, {request}));
}

Answer follow_track(const Project& project, const Targets& targets) {
  std::vector<std::string> own;
  for (const std::string& id : targets.voice_tracks) {
    const Track* track = project.track(id);
    if (!track) continue;
    // The search below compares addresses, so following must point into track->clips itself;
    // pointers to copies would match nothing, and every clip would count as having its own chain.
    const std::vector<const Clip*> follow = following(*track);
    for (const Clip& clip : track->clips)
      if (std::find(follow.begin(), follow.end(), &clip) == follow.end()) own.push_back(clip.id);
  }
  if (own.empty()) return nothing();
  voice_chain::PlanRequest request;
  request.clips = std::move(own);
  request.own = false;
  return of(planned(project, {request}));
}

double target_limit_low(VoiceStepKind) { return -40; }
double target_limit_high(VoiceStepKind kind) {
  switch (kind) {
    case VoiceStepKind::leveler: return -10;
    case VoiceStepKind::loudness: return -5;
    default: return 0;
  }
}

}  // namespace

// Gives a loudness, not yet a threshold: first_threshold takes the 20 dB off. A clip that is not
// media, or whose file has no measurement, goes on with an empty reading.
std::optional<double> expander_threshold(const Clip& clip, const std::map<std::string, double>& measured) {
  std::optional<double> reading;
  if (const MediaContent* media = clip.content.as_media())
    if (const auto found = measured.find(media->mediaID); found != measured.end()) reading = found->second;
  const std::optional<double> loudness =
      audio_levels::playback_loudness(clip.audio.value_or(AudioProperties{}), reading);
  // An infinite or NaN loudness counts as none, so it cannot become the middle reading.
  return loudness && std::isfinite(*loudness) ? loudness : std::nullopt;
}

std::optional<double> first_threshold(std::vector<double> readings) {
  if (readings.empty()) return std::nullopt;
  // strong_order ranks NaN too; a plain < would break the ordering std::sort requires if one came
  // in.
  std::sort(readings.begin(), readings.end(), [](double a, double b) { return std::strong_order(a, b) < 0; });
  // Halving the size picks the upper of two middles. Readings -23, -30 and -18 sort to -30, -23,
  // -18, so the middle is -23 and the threshold -43.
  const double middle = readings[readings.size() / 2] - 20;
  return std::clamp(std::round(middle), -90.0, -20.0);
}

Result<Edit, std::string> make(const Project& project, const Targets& targets, const VoiceControl& control,
                               const FieldInput& value) {
  using V = VoiceControl;
  // A branch for the exact alternative is preferred to the generic lambda at the end. An
  // alternative added without its own branch therefore still compiles and yields an empty edit.
  return std::visit(
      Overloaded{
          [&](const V::Auphonic&) -> Answer {
            const bool* on = flag_of(value);
            if (!on) return refuse("That isn't on or off.");
            const bool has_step = scope_has_step(project, targets, VoiceStepKind::auphonic);
            if (!*on && !has_step) return nothing();
            StepPatch patch = enabled(*on);
            // Turning on a missing step fills in a preset and a strength of 1; for a step already
            // in scope the patch holds the flag alone, so it names no preset to replace a chosen
            // one.
            if (*on && !has_step) {
              patch.params["preset"] = ParamValue::string("studioVoice");
              patch.strength = VoiceStrength::amount(1);
            }
            return over_scope(project, targets, VoiceStepKind::auphonic, std::move(patch));
          },
          [&](const V::AuphonicPreset&) -> Answer {
            const std::string* text = text_of(value);
            if (!text) return refuse("That isn't an Auphonic preset.");
            const std::optional<auphonic::AuphonicPreset> preset = auphonic::preset_from_raw(*text);
            if (!preset) return refuse(*text + " isn't Studio Voice or Without Studio Voice.");
            StepPatch patch = strength(VoiceStrength::amount(1));
            patch.params["preset"] = ParamValue::string(std::string(auphonic::word(*preset)));
            return over_scope(project, targets, VoiceStepKind::auphonic, std::move(patch));
          },
          [&](const V::DeReverb&) -> Answer {
            const std::string* text = text_of(value);
            if (!text) return refuse("That isn't a de-reverb setting.");
            if (*text == "off") {
              if (!scope_has_step(project, targets, VoiceStepKind::deReverb)) return nothing();
              return over_scope(project, targets, VoiceStepKind::deReverb, enabled(false));
            }
            if (!is_strength_word(*text)) return refuse(*text + " isn't off, auto, gentle or full.");
            Result<VoiceStrength, std::string> parsed = VoiceStrength::parse(*text);
            if (!parsed) return refuse(std::move(parsed.error()));
            return over_scope(project, targets, VoiceStepKind::deReverb, strength(*parsed));
          },
          [&](const V::Denoise&) { return denoise(project, targets, value); },
          [&](const V::On& c) -> Answer {
            const bool* on = flag_of(value);
            if (!on) return refuse("That isn't on or off.");
            return over_scope(project, targets, c.kind, enabled(*on));
          },
          [&](const V::Amount& c) -> Answer {
            const double* number = number_of(value);
            // NaN must be refused before the clamp: it compares false with both bounds, so
            // std::clamp would let it through. Infinity needs no such check, as it is held to 0 or
            // 1.
            if (!number || std::isnan(*number)) return refuse("That isn't a number.");
            return over_scope(project, targets, c.kind, strength(VoiceStrength::amount(std::clamp(*number, 0.0, 1.0))));
          },
          [&](const V::Target& c) -> Answer {
            const double* number = number_of(value);
            if (!number || std::isnan(*number)) return refuse("That isn't a number.");
            StepPatch patch;
            // The ceiling depends on the kind: -3 becomes -10 for the leveler and -5 for loudness,
            // and stays -3 for other kinds.
            patch.params["target"] =
                ParamValue::number(std::clamp(*number, target_limit_low(c.kind), target_limit_high(c.kind)));
            return over_scope(project, targets, c.kind, std::move(patch));
          },
          [&](const V::Eq&) -> Answer {
            const std::string* text = text_of(value);
            if (!text) return refuse("That isn't an EQ.");
            if (*text == "off") {
              if (!scope_has_step(project, targets, VoiceStepKind::eq)) return nothing();
              return over_scope(project, targets, VoiceStepKind::eq, enabled(false));
            }
            // Checked here because the text goes into the patch unchanged, with no parser in
            // between as there is for the Auphonic preset.
            if (*text != "broadcast" && *text != "thinMicFix" && *text != "warm" && *text != "clear")
              return refuse(*text + " isn't one of the EQs.");
            StepPatch patch;
            patch.params["preset"] = ParamValue::string(*text);
            return over_scope(project, targets, VoiceStepKind::eq, std::move(patch));
          },
          [&](const V::JustThisClip&) { return just_this_clip(project, targets, value); },
          [&](const V::FollowTrack&) { return follow_track(project, targets); },
          // The rest are the commit path's or the card's own listening.
          [&](const auto&) { return nothing(); },
      },
      control.value);
}

}  // namespace corvelin::app::inspector::voice
