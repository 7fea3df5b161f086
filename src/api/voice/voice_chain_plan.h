#pragma once
// Voice chain changes planned on a project value: the tracks or clips concerned, what each plays now and will
// hold afterwards, the edit commands that make the change, notes for the person or agent and an undo label.
// Beside planning: a chain patched with named step changes and a change named for the undo history. Nothing here
// changes a project.

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "api/errors/service_error.h"
#include "core/commands/edit_command.h"
#include "core/params/param_value.h"
#include "core/params/voice_chain.h"
#include "core/params/voice_chain_words.h"  // describe, which the plans' readers show chains with
#include "core/params/voice_strength.h"
#include "core/result.h"

namespace corvelin {
struct Clip;
struct Project;
}  // namespace corvelin

namespace corvelin::voice_chain {

// A change to one step.
struct StepPatch {
  std::optional<bool> enabled;
  std::optional<VoiceStrength> strength;
  std::map<std::string, ParamValue> params;

  friend bool operator==(const StepPatch&, const StepPatch&) = default;
};

// Step name to its change, applied in name order.
using StepChanges = std::map<std::string, StepPatch>;

// What a plan is asked for.
struct PlanRequest {
  std::optional<std::vector<std::string>> clips;
  std::optional<std::string> track;  // an ID or a name
  std::optional<StepChanges> steps;
  std::optional<std::string> provider;
  std::optional<std::string> preset;
  bool clear = false;
  std::optional<bool> own;
  std::optional<std::string> label;

  // Whether the request changes anything (else it only lists).
  bool changing() const;
};

struct VoiceChainTarget {
  std::string kind;  // "track" or "clip"
  std::string id;
  std::string name;
  std::string plays;
  std::optional<VoiceChain> chain;  // what it stores now (a clip: only its own)
  std::optional<VoiceChain> after;  // what it will store; none when unchanged by the plan or removed

  friend bool operator==(const VoiceChainTarget&, const VoiceChainTarget&) = default;
};

using ChangePair = std::pair<std::optional<VoiceChain>, std::optional<VoiceChain>>;

struct VoiceChainPlan {
  std::vector<VoiceChainTarget> targets;
  std::vector<EditCommand> commands;
  std::vector<std::string> notes;
  std::optional<std::string> label;
  std::vector<ChangePair> changes;  // one per command: what played before and what will
};

// "badRequest" with the message.
ServiceError bad(std::string message);

Result<VoiceChainPlan, ServiceError> plan(const Project& project, const PlanRequest& request);
// The chain with the changes applied (none with clear), normalised and checked.
Result<std::optional<VoiceChain>, ServiceError> patched(const std::optional<VoiceChain>& current,
                                                        const StepChanges& changes, bool clear);
std::string label(const std::vector<ChangePair>& changes, bool clear);
// "own", "track", "none" or "before (Apple's clean-up, kept until changed)".
std::string plays(const std::optional<VoiceChain>& track_chain, const Clip& clip);
// Whether the change newly sends voice to the outside clean-up, or sends it under another preset.
bool sends_to_auphonic(const std::optional<VoiceChain>& before, const std::optional<VoiceChain>& after);

}  // namespace corvelin::voice_chain
