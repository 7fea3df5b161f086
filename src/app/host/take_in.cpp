/*
 * Commits the recordings a package has and the project lacks as one batch. The package is loaded
 * once and serves both passes, while each pass takes its own snapshot. A pass ends in one of two
 * states: both members of Attempt empty when nothing is new, or both set once the batch has been
 * applied, whether or not it was accepted.
 */
#include "app/host/take_in.h"

#include <utility>
#include <variant>

#include "api/session/project_session.h"
#include "core/coordinator/project_coordinator.h"
#include "format/sv/sv_package.h"
#include "format/sv/sv_recording_intake.h"
#include "media/analysis/sv_analysis_bridge.h"

namespace corvelin::app {

namespace {

// One pass: the intake's batch built from a fresh snapshot and applied at that snapshot's revision.
struct Attempt {
  std::optional<format::SVRecordingIntakeIntake> found;  // none: nothing new; its batch at the snapshot's revision
  std::optional<Result<CommitResult, EditError>> applied;
};

Result<Attempt, std::string> attempt(const format::SVPackage& package, ProjectSession& session,
                                     const format::SVMediaProbing& probe) {
  const ProjectSnapshot snapshot = session.coordinator()->snapshot();
  auto found = format::sv_recording_intake::intake(package, *snapshot.project, session.folder(), probe,
                                                   SVAnalysisBridge::opener());
  if (!found) return unexpected(found.error().error_description());
  Attempt result;
  if (!*found) return result;
  result.found = std::move(**found);
  // Must be set before the apply: this is what lets the coordinator notice an edit that landed
  // after the snapshot.
  result.found->batch.expectedRevision = snapshot.revision;
  result.applied = session.coordinator()->apply(result.found->batch);
  return result;
}

// Only a changed revision is worth another pass. Any other refusal goes back to the caller as
// text.
bool lost_the_race(const Result<CommitResult, EditError>& applied) {
  return !applied && std::holds_alternative<EditError::Changed>(applied.error().value);
}

}  // namespace

Result<std::optional<BroughtIn>, std::string> take_in(const std::filesystem::path& package, ProjectSession& session,
                                                      const format::SVMediaProbing& probe) {
  auto loaded = format::SVPackage::load(package);
  if (!loaded) return unexpected(loaded.error().error_description());

  // A failed intake leaves the function here with its own message and isn't tried again.
  Attempt pass = TRY(attempt(*loaded, session, probe));
  if (pass.applied && lost_the_race(*pass.applied)) {
    pass = TRY(attempt(*loaded, session, probe));
    if (pass.applied && lost_the_race(*pass.applied)) return std::optional<BroughtIn>();
  }
  if (!pass.found) return std::optional<BroughtIn>();
  // A found intake has been applied, so the result is there to look at.
  if (!*pass.applied) return unexpected(pass.applied->error().to_string());

  // The batch was applied without being moved from, so it still holds its commands and its
  // revision here.
  return std::optional<BroughtIn>(BroughtIn{std::make_shared<const EditBatch>(std::move(pass.found->batch)),
                                            Intake{std::move(pass.found->segments), std::move(pass.found->playing)}});
}

}  // namespace corvelin::app
