#pragma once
// Where a voice chain change goes: one request for the picked clips' own chains, or one per voice track,
// each planned by the voice chain service and joined into one label and one list of commands. A track
// whose clips carry a folded chain is planned as if it held that chain, and the clips' copies come off.
// Nothing here changes the project.

#include <functional>
#include <string>
#include <vector>

#include "api/voice/voice_chain_plan.h"
#include "core/commands/edit_command.h"
#include "core/result.h"

namespace corvelin {
struct Project;
}

namespace corvelin::app::inspector {
struct Targets;
}

namespace corvelin::app::inspector::voice {

struct Planned {
  std::string label;  // the first plan's label that came with commands; empty when none
  std::vector<EditCommand> commands;

  friend bool operator==(const Planned&, const Planned&) = default;
};

// The voice scope's requests: all voice clips in one, else one per voice track.
std::vector<voice_chain::PlanRequest> requests(const Targets& targets);
// One step patch over the scope, `wrap` making the steps map. The first refusal is the answer, and
// nothing gathered before it survives.
Result<Planned, std::string> planned_scope(const Project& project, const Targets& targets,
                                           const voice_chain::StepPatch& patch,
                                           const std::function<voice_chain::StepChanges(voice_chain::StepPatch)>& wrap);
// Ready requests, planned in order against the project, without folding.
Result<Planned, std::string> planned(const Project& project, const std::vector<voice_chain::PlanRequest>& requests);

}  // namespace corvelin::app::inspector::voice
