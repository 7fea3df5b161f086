/*
 * Applies batches of edit commands to the open project, previews them, and validates the project
 * as it stands. A request is decoded from JSON into an ApplyRequest, which apply turns into an
 * EditBatch; a dry run works on a copy of a snapshot, while a real run commits through the
 * coordinator. A real run holds the service's edit lock from the lookup of the idempotency key
 * until the result is recorded. Both routes describe clip changes with ClipDiff, and the
 * registrars at the end add the two operations to the catalogue.
 */
#include "api/ops/apply_ops.h"

#include <filesystem>
#include <map>
#include <mutex>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "api/errors/decoding_error_text.h"
#include "api/ops/headless_history.h"
#include "api/schema/command_json.h"
#include "api/schema/command_text.h"
#include "api/seams/render_backend.h"
#include "api/service/basic_requests.h"
#include "api/service/engine_service.h"
#include "api/service/operation_catalogue.h"
#include "core/coordinator/project_coordinator.h"
#include "core/dispatch/apply_on_copy.h"
#include "core/editing/edit_context.h"
#include "core/history/unchanged_timeline.h"
#include "core/json/containers.h"
#include "core/json/obj.h"
#include "core/json/obj_out.h"
#include "core/model/project.h"
#include "core/validation/project_validator.h"
#include "media/composition/render_rules.h"

namespace corvelin {

// The fields are filled by position, so their order must match ApplyRequest's declaration. The
// label is passed on as set, which keeps apply from deriving one from the commands.
ApplyRequest ApplyRequest::from_batch(const EditBatch& batch, bool dry_run) {
  return ApplyRequest{batch.commands, batch.label, batch.author, batch.expectedRevision, batch.idempotencyKey, dry_run};
}

Result<ApplyRequest, DecodeError> JsonCodec<ApplyRequest>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  const auto elements = TRY(o.req<std::vector<JSONValue>>("commands"));
  ApplyRequest request;
  // One element can decode to several commands, and errors here count elements. If the first
  // element gives three commands and the second gives one, a decoding error in the second names
  // commands[1], while a dry run that fails on it says command 4 of 4.
  for (std::size_t i = 0; i < elements.size(); ++i) {
    auto commands = command_json::decode_all(elements[i], fmt::format("commands[{}]", i));
    if (!commands) return unexpected(decoding_error_text::passthrough(commands.error()));
    for (EditCommand& command : *commands) request.commands.push_back(std::move(command));
  }
  request.label = TRY(o.opt<std::string>("label"));
  request.author = TRY(o.opt<std::string>("author"));
  request.expectedRevision = TRY(o.opt<std::int64_t>("expectedRevision"));
  request.idempotencyKey = TRY(o.opt<std::string>("idempotencyKey"));
  request.dryRun = TRY(o.get_or<bool>("dryRun", false));
  return request;
}

// Reads the flat form that write gives: added, removed and changed sit beside the other keys, not
// under a diff object. All the keys are required, so the two functions must change together.
Result<ApplyResult, DecodeError> JsonCodec<ApplyResult>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  ApplyResult result;
  result.revision = TRY(o.req<std::int64_t>("revision"));
  result.label = TRY(o.req<std::string>("label"));
  result.author = TRY(o.req<std::string>("author"));
  result.createdIDs = TRY(o.req<std::vector<std::string>>("createdIDs"));
  result.warnings = TRY(o.req<std::vector<std::string>>("warnings"));
  result.dryRun = TRY(o.req<bool>("dryRun"));
  result.repeated = TRY(o.req<bool>("repeated"));
  result.diff.added = TRY(o.req<std::vector<std::string>>("added"));
  result.diff.removed = TRY(o.req<std::vector<std::string>>("removed"));
  result.diff.changed = TRY(o.req<std::vector<std::string>>("changed"));
  result.duration = TRY(o.req<Time>("duration"));
  return result;
}

Json JsonCodec<ApplyResult>::write(const ApplyResult& result) {
  return Json::from(ObjOut()
                        .put("revision", result.revision)
                        .put("label", result.label)
                        .put("author", result.author)
                        .put("createdIDs", result.createdIDs)
                        .put("warnings", result.warnings)
                        .put("dryRun", result.dryRun)
                        .put("repeated", result.repeated)
                        .put("added", result.diff.added)
                        .put("removed", result.diff.removed)
                        .put("changed", result.diff.changed)
                        .put("duration", result.duration));
}

Json JsonCodec<ValidateResult>::write(const ValidateResult& result) {
  return Json::from(
      ObjOut().put("revision", result.revision).put("ok", result.ok).put_json("issues", issues_to_json(result.issues)));
}

namespace {

using PlacedClips = std::map<std::string, std::pair<const Clip*, const std::string*>>;

// The first occurrence of each clip id, with the id of the track holding it.
PlacedClips placed_clips(const Project& project) {
  // The map holds pointers into the project, so it is usable only while that project lives
  // unchanged.
  PlacedClips placed;
  for (const Track* track : project.video_and_audio_tracks())
    for (const Clip& clip : track->clips) placed.try_emplace(clip.id, &clip, &track->id);
  return placed;
}

}  // namespace

// A clip counts as changed when it differs itself or when it sits on another track. With c1 moved
// from one track to another, c2 deleted and c3 made, the result is changed c1, removed c2 and
// added c3. Added and changed follow the track order of after, removed that of before.
ClipDiff ClipDiff::between(const Project& before, const Project& after) {
  const PlacedClips was = placed_clips(before);
  const PlacedClips is = placed_clips(after);
  ClipDiff diff;
  for (const Track* track : after.video_and_audio_tracks()) {
    for (const Clip& clip : track->clips) {
      const auto found = was.find(clip.id);
      if (found == was.end()) {
        diff.added.push_back(clip.id);
      } else if (!(*found->second.first == clip) || *found->second.second != track->id) {
        diff.changed.push_back(clip.id);
      }
    }
  }
  for (const Track* track : before.video_and_audio_tracks())
    for (const Clip& clip : track->clips)
      if (!is.contains(clip.id)) diff.removed.push_back(clip.id);
  return diff;
}

namespace apply_ops {
namespace {

ServiceError project_changed(std::int64_t expected, std::int64_t now) {
  return ServiceError::from(EditError::changed(expected, now));
}

}  // namespace

Result<void, ServiceError> check_expected(EngineService& service, std::optional<std::int64_t> expected,
                                          std::int64_t seen) {
  if (!expected) return {};
  if (!service.coordinator()->is_current(*expected, seen)) return unexpected(project_changed(*expected, seen));
  return {};
}

Result<ApplyResult, ServiceError> dry_run(EngineService& service, const EditBatch& given) {
  ProjectSnapshot snapshot;
  EditBatch batch;
  {
    // The snapshot, the revision check and the word lookup share one coordinator handle, which is
    // let go at the end of the block, before the work on the copy starts.
    auto coordinator = service.coordinator();
    snapshot = coordinator->snapshot();
    if (const auto expected = given.expectedRevision) {
      // A batch that changes media needs the exact revision: expecting 7 at revision 8 is refused.
      // For other batches is_current decides.
      const bool current = given.changes_media() ? *expected == snapshot.revision
                                                 : coordinator->is_current(*expected, snapshot.revision);
      if (!current) return unexpected(project_changed(*expected, snapshot.revision));
    }
    batch = coordinator->finding_words(given);
  }

  auto applied = apply_on_copy(*snapshot.project, batch.commands, EditContext::defaults());
  if (!applied) {
    EditFailure& failure = applied.error();
    // A lone command keeps its own error; in a longer batch the error becomes invalid and gains
    // the command's position, counted from 1.
    if (batch.commands.size() == 1) return unexpected(ServiceError::from(std::move(failure.error)));
    return unexpected(ServiceError::from(EditError::invalid(
        fmt::format("command {} of {}: {}", failure.index + 1, batch.commands.size(), failure.error.to_string()))));
  }
  const std::vector<ValidationIssue> issues = project_validator::validate(applied->project);
  // The first issue of severity error refuses the batch, so a preview is returned only for a
  // result without errors.
  for (const ValidationIssue& issue : issues)
    if (issue.severity == Severity::error) return unexpected(ServiceError::from(EditError::invalid(issue.message)));

  ApplyResult result;
  result.revision = snapshot.revision;
  result.label = batch.label;
  result.author = batch.author;
  result.createdIDs = std::move(applied->context.created_ids);
  result.warnings = std::move(applied->context.notes);
  for (std::string& warning : project_validator::new_warnings(issues, *snapshot.project))
    result.warnings.push_back(std::move(warning));
  result.diff = ClipDiff::between(*snapshot.project, applied->project);
  result.duration = applied->project.duration();
  result.dryRun = true;
  return result;
}

Result<ApplyResult, ServiceError> apply(EngineService& service, const ApplyRequest& request,
                                        std::string_view default_author) {
  if (request.commands.empty())
    return unexpected(ServiceError::create(ServiceErrorCode::badRequest, "The batch has no commands."));

  EditBatch batch;
  batch.label = request.label ? *request.label : command_text::label(request.commands);
  // An agent may not pass its batch off as the person's or the system's.
  batch.author = request.author ? CallContext{std::string(default_author), nullptr}.author_field(*request.author)
                                : std::string(default_author);
  batch.commands = request.commands;
  batch.expectedRevision = request.expectedRevision;
  batch.idempotencyKey = request.idempotencyKey;
  // A dry run leaves before the lock and the record, so its idempotency key is neither looked up
  // nor stored.
  if (request.dryRun) return dry_run(service, batch);

  // Two calls with one key can't both miss the stored result, as the second waits here until the
  // first has recorded its own.
  std::lock_guard edit(service.edit_lock());
  const HeadlessHistory record = HeadlessHistory::for_project(service.session()->file_url());
  // A stored result is returned before the coordinator is asked for anything, so a retry succeeds
  // even when its expected revision is out of date.
  if (batch.idempotencyKey) {
    if (std::optional<ApplyResult> stored = record.result(*batch.idempotencyKey)) {
      stored->repeated = true;
      return std::move(*stored);
    }
  }

  ProjectSnapshot before;
  std::shared_ptr<const Project> after;
  CommitResult commit;
  {
    auto coordinator = service.coordinator();
    // Both snapshots are taken through the handle that commits, so that the diff compares the
    // states on either side of this commit.
    before = coordinator->snapshot();
    auto committed = coordinator->apply(batch);
    if (!committed) return unexpected(ServiceError::from(std::move(committed.error())));
    commit = std::move(*committed);
    after = coordinator->snapshot().project;
  }

  // Going from revision 12 to 13 means the batch advanced the project. If the commit still gives
  // 12, the result is marked repeated, its diff stays empty and nothing is recorded.
  const bool advanced = commit.revision > before.revision;
  ApplyResult result;
  result.revision = commit.revision;
  result.label = std::move(commit.label);
  result.author = std::move(commit.author);
  result.createdIDs = std::move(commit.created_ids);
  result.warnings = std::move(commit.warnings);
  // A committed revision holds each clip id once (validation refuses a second), so a step that left every
  // track's clips as they were added, removed and changed none: no index of every clip for a switch flipped.
  if (advanced && !clips_and_transitions_unchanged(*before.project, *after))
    result.diff = ClipDiff::between(*before.project, *after);
  result.duration = after->duration();
  result.repeated = !advanced;

  if (advanced) {
    // One read and one write of the record for both the step and the key.
    std::optional<HeadlessHistory::Idempotent> remembered;
    // The result is copied here, once its diff and duration are filled in, because a later retry
    // gets this copy back.
    if (batch.idempotencyKey) remembered = HeadlessHistory::Idempotent{*batch.idempotencyKey, result};
    // Headless, the edit itself goes into the record together with the key; otherwise only a key
    // is remembered, and without one nothing is written.
    if (service.headless())
      record.record_edit(batch.label, batch.author, *before.project, after.get(), before.revision, commit.revision,
                         remembered ? &*remembered : nullptr);
    else if (remembered)
      record.remember(remembered->key, remembered->result);
  }
  return result;
}

ValidateResult validate(EngineService& service) {
  const ProjectSnapshot snapshot = service.coordinator()->snapshot();
  const Project& project = *snapshot.project;
  ValidateResult result;
  result.revision = snapshot.revision;
  result.issues = project_validator::validate(project);

  const project_folder::ProjectFolder& folder = service.session()->folder();
  const std::vector<const Track*> tracks = project.video_and_audio_tracks();
  for (const MediaItem& item : project.media) {
    // A file whose status can't be read counts as missing, just like one that isn't there.
    std::error_code error;
    if (const auto found = std::filesystem::status(folder.url(item), error); !error && std::filesystem::exists(found))
      continue;
    std::size_t clips = 0;
    for (const Track* track : tracks)
      for (const Clip& clip : track->clips)
        if (const MediaContent* media = clip.content.as_media(); media && media->mediaID == item.id) ++clips;
    // With two clips using it, a missing file is an error and the message adds that 2 clip(s) use
    // it; with none it is a warning, which leaves ok as it is.
    ValidationIssue issue;
    issue.message = fmt::format("Media file {} is missing{}.", item.path,
                                clips > 0 ? fmt::format(" and {} clip(s) use it", clips) : std::string());
    issue.objectID = item.id;
    issue.severity = clips > 0 ? Severity::error : Severity::warning;
    result.issues.push_back(std::move(issue));
  }

  (void)service.render()->register_project_fonts(folder.folder());
  // The project's own fonts are registered just before this, so they are taken into account when
  // missing ones are looked up.
  for (const render::MissingFont& font : service.render()->missing_fonts(project)) {
    ValidationIssue issue;
    issue.message = render::missing_font::warning_count(font, font.clip_ids.size());
    if (!font.clip_ids.empty()) issue.objectID = font.clip_ids.front();
    issue.severity = Severity::warning;
    result.issues.push_back(std::move(issue));
  }
  // This comes last so that missing media counts as well as the validator's issues; one error is
  // enough to clear ok.
  for (const ValidationIssue& issue : result.issues)
    if (issue.severity == Severity::error) result.ok = false;
  return result;
}

namespace {

const operation_catalogue::Registrar apply_operation(
    ServiceOperation::apply,
    operation_catalogue::typed<ApplyRequest>([](EngineService& service, const ApplyRequest& request,
                                                const CallContext& caller) {
      return apply(service, request, caller.author);
    }));

// validate has no failure of its own to report, so the wrapper only puts its result into the
// Result type that the operation returns.
const operation_catalogue::Registrar validate_operation(
    ServiceOperation::validate,
    operation_catalogue::typed<service_requests::ValidateRequest>(
        [](EngineService& service, const service_requests::ValidateRequest&,
           const CallContext&) -> Result<ValidateResult, ServiceError> { return validate(service); }));

}  // namespace
}  // namespace apply_ops
}  // namespace corvelin
