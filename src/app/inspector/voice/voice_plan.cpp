/*
 * Plans voice chain edits as one label and one command list. planned_scope gets its requests from
 * requests(), adds the wrapped steps to each, has voice_chain::plan work it out and gathers the
 * result through join; planned does the same for ready requests. Each request is planned against
 * the project as passed in, so a later one does not see an earlier one's changes.
 */
#include "app/inspector/voice/voice_plan.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <utility>

#include "api/errors/service_error.h"
#include "app/inspector/targets.h"
#include "app/inspector/voice/voice_scope.h"
#include "core/model/project.h"

namespace corvelin::app::inspector::voice {
namespace {

// Takes the plan's label when it is the first with commands, and its commands.
void join(Planned& into, voice_chain::VoiceChainPlan plan) {
  if (plan.commands.empty()) return;
  // A plan with commands but no label leaves the field empty, so a later plan can still name the
  // result.
  if (into.label.empty() && plan.label) into.label = *plan.label;
  std::move(plan.commands.begin(), plan.commands.end(), std::back_inserter(into.commands));
}

}  // namespace

std::vector<voice_chain::PlanRequest> requests(const Targets& targets) {
  std::vector<voice_chain::PlanRequest> out;
  // Scope::fill writes tracks as well as clips, so clips are tested first and return early;
  // otherwise their tracks would be changed too.
  if (!targets.voice_clips.empty()) {
    voice_chain::PlanRequest request;
    request.clips = targets.voice_clips;
    out.push_back(std::move(request));
    return out;
  }
  for (const std::string& track : targets.voice_tracks) {
    voice_chain::PlanRequest request;
    request.track = track;
    out.push_back(std::move(request));
  }
  return out;
}

Result<Planned, std::string> planned_scope(
    const Project& project, const Targets& targets, const voice_chain::StepPatch& patch,
    const std::function<voice_chain::StepChanges(voice_chain::StepPatch)>& wrap) {
  Planned out;
  const bool clip_scope = !targets.voice_clips.empty();
  for (voice_chain::PlanRequest& request : requests(targets)) {
    request.steps = wrap(patch);
    // Clip requests carry no track to look up. An unknown track gives null, skips folding and is
    // left to voice_chain::plan to refuse.
    const Track* track = clip_scope ? nullptr : project.track(*request.track);
    const std::optional<Folded> shared = track ? folded(*track) : std::nullopt;
    Result<voice_chain::VoiceChainPlan, ServiceError> plan = [&] {
      if (!shared) return voice_chain::plan(project, request);
      // Planned as if the track already held the shared chain, so the change lands on the track.
      Project copy = project;
      Track& held = *copy.at_mut(*copy.location_of_track(track->id));
      held.voiceChain = shared->chain;
      // These resets stay in the copy and yield no commands; the clips' real copies are cleared by
      // the patches added after the join.
      for (Clip& clip : held.clips)
        if (clip.audio && std::find(shared->clips.begin(), shared->clips.end(), clip.id) != shared->clips.end())
          clip.audio->voiceChain.reset();
      return voice_chain::plan(copy, request);
    }();
    if (!plan) return unexpected(std::move(plan.error().message));
    // Read before the plan is moved from.
    const bool changed = !plan->commands.empty();
    join(out, std::move(*plan));
    // Without a track update the clips hold the only copy of the chain, so clearing them then
    // would lose the clean-up.
    if (changed && shared)
      for (const std::string& id : shared->clips) out.commands.push_back(audio_patch(id, "voiceChain", JSONValue()));
  }
  return out;
}

Result<Planned, std::string> planned(const Project& project, const std::vector<voice_chain::PlanRequest>& requests) {
  Planned out;
  for (const voice_chain::PlanRequest& request : requests) {
    Result<voice_chain::VoiceChainPlan, ServiceError> plan = voice_chain::plan(project, request);
    if (!plan) return unexpected(std::move(plan.error().message));
    join(out, std::move(*plan));
  }
  return out;
}

}  // namespace corvelin::app::inspector::voice
