/*
 * Works out what a request to show or change voice chains would do, without touching the project:
 * the result holds targets, edit commands, notes and a label for the caller to use. The plan
 * function first folds the provider and preset into the step changes, then goes through the named
 * clips or, without any, the tracks. Both paths build each new chain with patched and add a
 * command where the stored chain would differ. The first refusal ends the plan and drops what was
 * gathered. A request that changes nothing takes the same paths and reports the present chains.
 */
#include "api/voice/voice_chain_plan.h"

#include <algorithm>
#include <array>
#include <variant>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "core/editing/edit_operations.h"
#include "core/json/json_value.h"
#include "core/model/project.h"
#include "media/analysis/analysis_needs.h"

namespace corvelin::voice_chain {
namespace {

// Gives the order of names in the unknown-step refusal and the kinds that label compares. A kind
// missing here would be left out of that message, and a change to it would not be named.
constexpr std::array kKinds = {VoiceStepKind::auphonic, VoiceStepKind::deReverb, VoiceStepKind::denoise,
                               VoiceStepKind::deEss,    VoiceStepKind::leveler,  VoiceStepKind::eq,
                               VoiceStepKind::loudness};

// The strength a step made by a patch starts with.
VoiceStrength created_strength(VoiceStepKind kind) {
  switch (kind) {
    case VoiceStepKind::deReverb:
    case VoiceStepKind::denoise: return VoiceStrength::automatic();
    case VoiceStepKind::deEss:
    case VoiceStepKind::leveler: return VoiceStrength::amount(0.5);
    default: return VoiceStrength::amount(1.0);
  }
}

ServiceError refusal(ServiceErrorCode code, std::string message) {
  return ServiceError::create(code, std::move(message));
}

// An own chain without steps still counts: it is the presence of the chain that puts the clip
// apart from its track.
bool has_own_chain(const Clip& clip) { return clip.audio && clip.audio->voiceChain; }

// Null means either no chain or a chain without such a step; callers treat the two alike.
const VoiceStep* step_of(const std::optional<VoiceChain>& chain, VoiceStepKind kind) {
  return chain ? chain->step(kind) : nullptr;
}

bool enabled_in(const std::optional<VoiceChain>& chain, VoiceStepKind kind) {
  const VoiceStep* step = step_of(chain, kind);
  return step && step->enabled;
}

bool steps_differ(const VoiceStep* a, const VoiceStep* b) {
  // Two absent steps are equal. A step present on one side differs from an absent one even when it
  // is disabled.
  if (!a || !b) return a != b;
  return a->enabled != b->enabled || !(a->strength == b->strength) || a->params != b->params;
}

JSONValue chain_value(const std::optional<VoiceChain>& chain) {
  // In an update patch, null stands for having no chain, which is how a removal is written.
  return chain ? JSONValue::from(*chain) : JSONValue(nullptr);
}

std::string plural(std::size_t n, std::string_view one, std::string_view many) {
  return std::string(n == 1 ? one : many);
}

// Whether some target's chain runs re-synthesis beside a de-reverb or denoise it bypasses.
bool auphonic_bypasses(const std::optional<VoiceChain>& chain) {
  return enabled_in(chain, VoiceStepKind::auphonic) &&
         (enabled_in(chain, VoiceStepKind::deReverb) || enabled_in(chain, VoiceStepKind::denoise));
}

// Needs request.clips to be set, which plan checks before it chooses this path.
Result<void, ServiceError> plan_clips(const Project& project, const PlanRequest& request, const StepChanges& changes,
                                      bool keep, bool changing, VoiceChainPlan& out) {
  for (const std::string& id : *request.clips) {
    const Track* track = project.track_containing_clip(id);
    if (!track) return unexpected(refusal(ServiceErrorCode::notFound, fmt::format("No clip {}.", id)));
    if (track->kind != TrackKind::audio)
      return unexpected(
          bad(fmt::format("{} is on {}, not an audio track: a voice chain is a sound clip's.", id, track->name)));
    // The track lookup above found this clip, so it exists here.
    const Clip& clip = *project.clip(id);
    VoiceChainTarget target{"clip",
                            id,
                            clip.name ? *clip.name : track->name,
                            plays(track->voiceChain, clip),
                            has_own_chain(clip) ? clip.audio->voiceChain : std::nullopt,
                            std::nullopt};
    if (changing) {
      if (track->locked)
        return unexpected(refusal(ServiceErrorCode::locked, fmt::format("{} is locked.", track->name)));
      // A clip without its own chain starts from the track's. Turning denoise off for one clip
      // therefore gives it a copy of the track's chain with that step off, and the other steps are
      // carried over.
      const std::optional<VoiceChain> base = target.chain ? target.chain : track->voiceChain;
      std::optional<VoiceChain> next = TRY(patched(base, changes, !keep));
      // Compared with the clip's own chain and not with the base: asking for an own chain without
      // step changes can give the same steps as the track's, yet the clip still needs a command to
      // hold them.
      if (target.chain != next) {
        JSONObject audio;
        audio.set("voiceChain", chain_value(next));
        JSONObject patch;
        patch.set("audio", JSONValue(std::move(audio)));
        out.commands.emplace_back(UpdateClipArgs{id, JSONValue(std::move(patch))});
        // The pair starts from the base, so the label describes the change against the chain the
        // clip followed until now.
        out.changes.emplace_back(base, next);
      }
      target.after = std::move(next);
    }
    out.targets.push_back(std::move(target));
  }
  return {};
}

Result<void, ServiceError> plan_tracks(const Project& project, const PlanRequest& request, const StepChanges& changes,
                                       bool keep, bool changing, VoiceChainPlan& out) {
  std::vector<const Track*> tracks;
  if (request.track) {
    auto id = editing::resolve_track(project, *request.track);
    if (!id) {
      // The resolver's own sentence, without the "Invalid edit" heading of edit refusals.
      const std::string message = std::visit(
          [](const auto& failure) -> std::string {
            // The error's alternatives are different types, and some may have no message. Those
            // give an empty string, and the whole error's text is used below instead.
            if constexpr (requires { failure.message; })
              return failure.message;
            else
              return {};
          },
          id.error().value);
      return unexpected(bad(message.empty() ? id.error().to_string() : message));
    }
    const Track* track = project.track(*id);
    if (!track) return unexpected(refusal(ServiceErrorCode::notFound, fmt::format("No track {}.", *request.track)));
    if (track->kind != TrackKind::audio) return unexpected(bad(fmt::format("{} isn't an audio track.", track->name)));
    tracks.push_back(track);
  } else {
    // Without a named track, the plan covers the tracks that the analysis counts as speech; an id
    // with no matching track is passed over.
    for (const std::string& id : AnalysisNeeds::speech_track_ids(project))
      if (const Track* track = project.track(id)) tracks.push_back(track);
    if (tracks.empty())
      return unexpected(refusal(ServiceErrorCode::invalid, "There's no audio track to hold a voice chain."));
  }
  for (const Track* track : tracks) {
    std::size_t own = 0;
    std::size_t apple = 0;
    for (const Clip& clip : track->clips) {
      if (!clip.audio) continue;
      // A clip with both its own chain and voice isolation counts as own alone, so the two counts
      // never overlap.
      if (clip.audio->voiceChain)
        ++own;
      else if (clip.audio->voiceIsolation > 0)
        ++apple;
    }
    VoiceChainTarget target{
        "track",           track->id,
        track->name,       fmt::format("{} clips, {} with a chain of their own", track->clips.size(), own),
        track->voiceChain, std::nullopt};
    if (apple > 0)
      out.notes.push_back(fmt::format(
          "{} clip{} on {} keep{} Apple's clean-up from before (voiceIsolation) and also play{} through the track's "
          "chain.",
          apple, plural(apple, "", "s"), track->name, plural(apple, "s", ""), plural(apple, "s", "")));
    if (changing) {
      if (track->locked)
        return unexpected(refusal(ServiceErrorCode::locked, fmt::format("{} is locked.", track->name)));
      std::optional<VoiceChain> next = TRY(patched(track->voiceChain, changes, !keep));
      if (next != track->voiceChain) {
        JSONObject patch;
        patch.set("voiceChain", chain_value(next));
        out.commands.emplace_back(UpdateTrackArgs{track->id, JSONValue(std::move(patch))});
        out.changes.emplace_back(track->voiceChain, next);
      }
      // Added even when the track's chain stays as it is, since these clips will not follow it
      // either way.
      if (own > 0)
        out.notes.push_back(fmt::format("{} clip{} on {} {} a chain of {} own, which {} over the track's.", own,
                                        plural(own, "", "s"), track->name, plural(own, "has", "have"),
                                        plural(own, "its", "their"), plural(own, "wins", "win")));
      target.after = std::move(next);
      out.targets.push_back(std::move(target));
    } else {
      out.targets.push_back(std::move(target));
      for (const Clip& clip : track->clips) {
        const std::string playing = plays(track->voiceChain, clip);
        // When only showing, clips that follow the track or play nothing are left out, so a track
        // with three clips and one own chain gives two targets. The test relies on the exact words
        // that plays returns; change them together.
        if (playing != "own" && !playing.starts_with("before")) continue;
        out.targets.push_back({"clip", clip.id, clip.name ? *clip.name : track->name, playing,
                               has_own_chain(clip) ? clip.audio->voiceChain : std::nullopt, std::nullopt});
      }
    }
  }
  return {};
}

}  // namespace

ServiceError bad(std::string message) { return refusal(ServiceErrorCode::badRequest, std::move(message)); }

bool PlanRequest::changing() const {
  // Any value of own counts, false included, because false asks for the clip's chain to be
  // removed. An empty step map does not count, nor does a label by itself.
  return own.has_value() || clear || provider.has_value() || preset.has_value() || (steps && !steps->empty());
}

Result<std::optional<VoiceChain>, ServiceError> patched(const std::optional<VoiceChain>& current,
                                                        const StepChanges& changes, bool clear) {
  // Clearing wins over step changes, which are not even checked for unknown names.
  if (clear) return std::optional<VoiceChain>();
  // Works on a copy, so a refusal halfway through leaves the caller's chain as it was.
  VoiceChain chain = current.value_or(VoiceChain{});
  for (const auto& [name, change] : changes) {
    const std::optional<VoiceStepKind> kind = voice_step_kind_from_raw(name);
    if (!kind) {
      std::vector<std::string_view> names;
      for (VoiceStepKind k : kKinds) names.push_back(word_of(k));
      return unexpected(bad(fmt::format("\"{}\" isn't a step; the steps are {}", name, fmt::join(names, ", "))));
    }
    auto step =
        std::find_if(chain.steps.begin(), chain.steps.end(), [&](const VoiceStep& s) { return s.type == *kind; });
    if (step == chain.steps.end()) {
      VoiceStep made;
      made.type = *kind;
      made.enabled = true;
      made.strength = created_strength(*kind);
      chain.steps.push_back(std::move(made));
      step = chain.steps.end() - 1;
    }
    // An explicit switch wins; otherwise giving a strength or a parameter turns the step on. A
    // strength of 0.3 alone enables a disabled step, while the same strength with enabled false is
    // stored and the step stays off.
    if (change.enabled)
      step->enabled = *change.enabled;
    else if (change.strength || !change.params.empty())
      step->enabled = true;
    if (change.strength) step->strength = *change.strength;
    // Parameters are merged: those named are replaced and the step's others remain.
    for (const auto& [param, value] : change.params) step->params.insert_or_assign(param, value);
  }
  // Normalised before the check, so the check judges the chain in the form that is returned and
  // compared.
  chain = chain.normalized();
  if (std::optional<std::string> problem = chain.problem())
    return unexpected(refusal(ServiceErrorCode::invalid, std::move(*problem)));
  return std::optional<VoiceChain>(std::move(chain));
}

Result<VoiceChainPlan, ServiceError> plan(const Project& project, const PlanRequest& request) {
  // An empty clip list is treated like none, and the plan turns to tracks.
  const bool clips_named = request.clips && !request.clips->empty();
  if (request.own && !clips_named) return unexpected(bad("own is for clips: name them with clips."));
  // Without keep, patched returns no chain. Own set to false therefore drops the clip's chain so
  // that it follows its track again, and clear has the same effect even beside own set to true.
  const bool keep = request.own ? (*request.own && !request.clear) : !request.clear;
  // A copy, because the provider and preset are written into it below while the request stays
  // constant.
  StepChanges changes = request.steps.value_or(StepChanges{});

  std::optional<std::string> preset;
  if (request.preset) {
    const std::string& p = *request.preset;
    if (p == "studioVoice" || p == "studio-voice" || p == "studio_voice")
      preset = "studioVoice";
    else if (p == "aligned" || p == "without-studio-voice")
      preset = "aligned";
    else
      return unexpected(bad(fmt::format("\"{}\" isn't an Auphonic preset: studioVoice or aligned.", p)));
  }
  std::optional<bool> provider_on;
  if (request.provider) {
    const std::string& p = *request.provider;
    if (p == "auphonic")
      provider_on = true;
    else if (p == "none" || p == "off" || p == "nimbrello")
      provider_on = false;
    else
      return unexpected(bad(fmt::format("\"{}\" isn't a provider: auphonic or none.", p)));
  }
  if (request.provider || preset) {
    StepPatch& auphonic = changes["auphonic"];
    // Replaces any switch the caller's steps gave for this step. A preset alone turns it on; a
    // preset with provider "none" is stored with the step off.
    auphonic.enabled = provider_on.value_or(true);
    if (preset) {
      auphonic.params.insert_or_assign("preset", ParamValue::string(*preset));
      // This preset also sets full strength, over a strength given in the steps.
      if (*preset == "studioVoice") auphonic.strength = VoiceStrength::amount(1.0);
    }
  }
  const bool changing = request.changing();

  VoiceChainPlan out;
  if (clips_named)
    TRY(plan_clips(project, request, changes, keep, changing, out));
  else
    TRY(plan_tracks(project, request, changes, keep, changing, out));

  if (changing && out.commands.empty()) out.notes.push_back("Nothing to change: the chains are already like that.");
  for (const VoiceChainTarget& target : out.targets) {
    // Looks at the chain as it will be for a change and as it is for a mere look. One match is
    // enough, so the note appears once however many targets it fits.
    if (auphonic_bypasses(changing ? target.after : target.chain)) {
      out.notes.push_back(
          "Auphonic is on, so the chain's own de-reverb and denoise are bypassed for those clips (they come back when "
          "it's off).");
      break;
    }
  }
  // Passes the opposite of keep and not the clear flag, so own set to false is labelled as a
  // removal too.
  if (changing) out.label = request.label ? *request.label : label(out.changes, !keep);
  return out;
}

std::string label(const std::vector<ChangePair>& changes, bool clear) {
  if (clear) return "Remove Voice Chain";
  std::vector<VoiceStepKind> differing;
  for (const auto& [before, after] : changes)
    for (VoiceStepKind kind : kKinds)
      if (steps_differ(step_of(before, kind), step_of(after, kind)) &&
          std::find(differing.begin(), differing.end(), kind) == differing.end())
        differing.push_back(kind);
  // Naming a step takes exactly one kind differing across all the pairs. None, or two such as
  // denoise and leveler, gives the general label.
  if (differing.size() != 1) return "Change Voice Chain";
  const VoiceStepKind kind = differing.front();
  bool all_on = true;
  bool all_off = true;
  for (const auto& [before, after] : changes) {
    const bool was = enabled_in(before, kind);
    const bool will = enabled_in(after, kind);
    // Every pair must go the same way. If denoise goes from off to on for one track but merely
    // changes strength on another, both flags end false and the label says "Change".
    all_on = all_on && !was && will;
    all_off = all_off && was && !will;
  }
  const std::string_view name = voice_step_kind_label(kind);
  if (all_on) return fmt::format("Turn On {}", name);
  if (all_off) return fmt::format("Turn Off {}", name);
  return fmt::format("Change {}", name);
}

std::string plays(const std::optional<VoiceChain>& track_chain, const Clip& clip) {
  // The clip's own chain comes first, then the track's; voice isolation is reported just when
  // neither exists.
  if (has_own_chain(clip)) return "own";
  if (!track_chain)
    return clip.audio && clip.audio->voiceIsolation > 0 ? "before (Apple's clean-up, kept until changed)" : "none";
  return "track";
}

bool sends_to_auphonic(const std::optional<VoiceChain>& before, const std::optional<VoiceChain>& after) {
  const VoiceStep* next = after ? after->active(VoiceStepKind::auphonic) : nullptr;
  if (!next) return false;
  const VoiceStep* was = before ? before->active(VoiceStepKind::auphonic) : nullptr;
  if (!was) return true;
  // With the step active on both sides, only a different preset counts: going from "aligned" to
  // "studioVoice" gives true, a new strength alone gives false.
  return was->text("preset") != next->text("preset");
}

}  // namespace corvelin::voice_chain
