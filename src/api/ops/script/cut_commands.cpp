/*
 * Puts a planned batch of cuts through the apply and writes its duration, warnings and result into
 * the caller's outcome. The check for locked tracks comes first, so a real run is refused before
 * anything changes.
 */
#include "api/ops/script/cut_commands.h"

#include <utility>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "api/service/call_context.h"
#include "core/model/project.h"

namespace corvelin::script_cuts {

std::optional<std::string> locked_tracks(const Project& project) {
  std::vector<std::string> names;
  for (const TrackList* tracks : {&project.videoTracks, &project.audioTracks}) {
    for (const Track& track : *tracks)
      if (track.locked && track.rippleMode == RippleMode::cut) names.push_back(fmt::format("\"{}\"", track.name));
  }
  if (names.empty()) return std::nullopt;
  return fmt::format("Track {} is locked, so cutting would put the take out of sync. Unlock it first.",
                     fmt::join(names, ", "));
}

Result<void, ServiceError> finish_commands(EngineService& service, std::vector<EditCommand> commands, std::string label,
                                           std::optional<std::string> author, std::int64_t revision, bool apply,
                                           const Project& project, const CallContext& caller, CutOutcome outcome) {
  if (std::optional<std::string> locked = locked_tracks(project)) {
    if (apply) return unexpected(ServiceError::create(ServiceErrorCode::locked, std::move(*locked)));
    // A plan goes on, with this warning ahead of the apply's own.
    outcome.warnings.push_back(std::move(*locked));
  }
  ApplyRequest request;
  request.commands = std::move(commands);
  request.label = std::move(label);
  request.author = std::move(author);
  request.expectedRevision = revision;
  request.dryRun = !apply;
  // A failure returns here, with `durationAfter` and `applied` as the caller left them.
  ApplyResult result = TRY(apply_ops::apply(service, request, caller.author));
  outcome.durationAfter = result.duration;
  // Copied, not moved, because `result` goes whole into `applied` below and must still hold its
  // warnings.
  outcome.warnings.insert(outcome.warnings.end(), result.warnings.begin(), result.warnings.end());
  if (apply) outcome.applied = std::move(result);
  return {};
}

}  // namespace corvelin::script_cuts
