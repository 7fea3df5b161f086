#pragma once
// The last step of the operations that cut by the Script: guard against locked tracks that would fall out of
// step, then apply the planned batch for real or as a dry run, and fold what the apply reports into the
// operation's result. A dry run still goes through the apply, so a batch the edit would refuse fails the plan.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "api/errors/service_error.h"
#include "api/ops/apply_ops.h"
#include "core/result.h"

namespace corvelin {

class EngineService;
struct CallContext;
struct Project;

namespace script_cuts {

// What the apply fills in on the cutting operation's result.
struct CutOutcome {
  Time& durationAfter;
  std::vector<std::string>& warnings;
  std::optional<ApplyResult>& applied;
};

// "Track "V1", "Mic" is locked, ...": the locked tracks whose ripple mode cuts, video first; none when there are
// none.
std::optional<std::string> locked_tracks(const Project& project);

// `revision` is the snapshot's: a project that moved on refuses the batch. With `apply` false the locked tracks
// only warn and the batch runs as a dry run.
Result<void, ServiceError> finish_commands(EngineService& service, std::vector<EditCommand> commands, std::string label,
                                           std::optional<std::string> author, std::int64_t revision, bool apply,
                                           const Project& project, const CallContext& caller, CutOutcome outcome);

}  // namespace script_cuts
}  // namespace corvelin
