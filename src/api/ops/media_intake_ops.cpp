/*
 * Turns an import or relink request into one batch of project commands and registers both
 * operations with the engine's catalogue. An import checks the request, stages each file, moves
 * the staged copies into place, then plans and applies; a relink checks the search folders, looks
 * for the missing files once, then applies what it matched. Disk work stands outside the retry
 * loops, so a stale revision costs a new plan and not a new copy or search. The coordinator's
 * revision ties the steps together: each batch carries the one it was planned from, or the one an
 * import's caller expects.
 */
#include "api/ops/media_intake_ops.h"

#include <algorithm>
#include <map>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "api/seams/media_jobs.h"
#include "api/service/call_context.h"
#include "api/service/engine_service.h"
#include "api/service/operation_catalogue.h"
#include "core/coordinator/project_coordinator.h"
#include "core/files/project_folder.h"
#include "core/json/containers.h"
#include "core/json/obj_out.h"
#include "core/model/project.h"

namespace corvelin {

namespace fs = std::filesystem;
using project_folder::path_string;

Json JsonCodec<ImportMediaResult>::write(const ImportMediaResult& r) {
  return Json::from(ObjOut().put("revision", r.revision).put("files", r.files).put_opt("applied", r.applied));
}

Json JsonCodec<RelinkResult>::write(const RelinkResult& r) {
  return Json::from(ObjOut()
                        .put("revision", r.revision)
                        .put("dryRun", r.dryRun)
                        .put("searched", r.searched)
                        .put("relinked", r.relinked)
                        .put("missing", r.missing)
                        .put_opt("applied", r.applied));
}

namespace media_intake_ops {
namespace {

bool is_stale(const ServiceError& error) { return error.known_code() == ServiceErrorCode::staleRevision; }

// Takes back files an import put in place. Removal errors are dropped, so the caller still gets
// the error that made the batch fail, and a path already gone does no harm.
void remove_all(const std::vector<fs::path>& paths) {
  for (const fs::path& p : paths) {
    std::error_code ignored;
    fs::remove(p, ignored);
  }
}

}  // namespace

Result<ImportMediaResult, ServiceError> import_media(EngineService& service, const ImportMediaRequest& request,
                                                     const CallContext& caller, const IntakeOptions& options) {
  if (request.files.empty())
    return unexpected(ServiceError::create(ServiceErrorCode::badRequest, "No files to import."));
  const ProjectSnapshot first = service.coordinator()->snapshot();
  // This check and the track check come before staging, so a stale revision or an unknown track is
  // refused before a file is copied.
  TRY(apply_ops::check_expected(service, request.expectedRevision, first.revision));
  if (request.trackID && !first.project->track(*request.trackID)) {
    return unexpected(
        ServiceError::create(ServiceErrorCode::notFound,
                             fmt::format("No track with ID {}. nimbrello timeline lists them.", *request.trackID)));
  }

  const project_folder::ProjectFolder& folder = service.session()->folder();
  const media_intake::IntakePlace place{folder, *service.session()->jobs(), options.shared_library};
  std::vector<media_intake::Staged> staged;
  // Files are staged one by one and the first failure ends the import: if the third of three
  // fails, the temporaries of the first two are removed and the third's error is returned.
  for (const std::string& file : request.files) {
    auto one = media_intake::stage(place, file, request.role);
    if (!one) {
      media_intake::remove_temporaries(staged);
      return unexpected(std::move(one.error()));
    }
    staged.push_back(std::move(*one));
  }
  const std::vector<fs::path> moved = TRY(media_intake::move_into_place(staged, folder));

  // The loop has no condition because each pass returns or retries: attempts 1 to 4 may go round
  // again, and the fifth returns its error even when stale.
  for (int attempt = 1;; ++attempt) {
    const ProjectSnapshot snapshot = service.coordinator()->snapshot();
    media_intake::ImportPlan plan = media_intake::plan(staged, request, *snapshot.project, folder);
    ImportMediaResult result;
    // Nothing to change in the project, as with a LUT alone or a file it already has. That is a
    // success without an applied batch, and files moved into place stay there.
    if (plan.commands.empty()) {
      result.revision = snapshot.revision;
      result.files = std::move(plan.files);
      return result;
    }
    ApplyRequest batch;
    batch.commands = std::move(plan.commands);
    batch.label = request.label.value_or("Import Media");
    batch.author = request.author;
    // Without a revision from the caller the snapshot's is used, so an edit made between planning
    // and applying makes the batch stale instead of letting an outdated plan through.
    batch.expectedRevision = request.expectedRevision.value_or(snapshot.revision);
    if (options.before_apply) options.before_apply();
    auto applied = apply_ops::apply(service, batch, caller.author);
    if (!applied) {
      // A revision named by the caller is the same on each pass, so planning again can't satisfy
      // it; such a request fails at once.
      if (is_stale(applied.error()) && !request.expectedRevision && attempt < kAttempts) continue;
      remove_all(moved);
      return unexpected(std::move(applied.error()));
    }
    // Needs the created IDs and a snapshot taken after the apply, as the new items and clips
    // aren't in the one planned from. It also has to run before plan.files is moved into the
    // result.
    media_intake::add_imported(plan, *service.coordinator()->snapshot().project, applied->createdIDs);
    result.revision = applied->revision;
    result.files = std::move(plan.files);
    result.applied = std::move(*applied);
    return result;
  }
}

Result<RelinkResult, ServiceError> relink(EngineService& service, const RelinkRequest& request,
                                          const CallContext& caller, const IntakeOptions& options) {
  const project_folder::ProjectFolder& folder = service.session()->folder();
  std::vector<fs::path> folders{folder.folder()};
  for (const std::string& typed : request.search.value_or(std::vector<std::string>{})) {
    fs::path searched = project_folder::standardized(folder.url_for_user_path(typed));
    std::error_code error;
    // With the error_code overload a path that can't be queried counts as no folder rather than
    // throwing.
    if (!fs::is_directory(searched, error)) {
      return unexpected(ServiceError::create(ServiceErrorCode::notFound,
                                             fmt::format("There's no folder at {} to search.", path_string(searched))));
    }
    folders.push_back(std::move(searched));
  }

  const ProjectSnapshot snapshot = service.coordinator()->snapshot();
  const Project& project = *snapshot.project;
  const std::vector<MediaItem> missing = media_relinker::missing(project.media, folder);

  std::vector<fs::path> then_folders;
  if (options.shared_library) {
    const fs::path library = project_folder::standardized(*options.shared_library);
    std::error_code error;
    // A library the request already names isn't searched a second time. Both paths went through
    // standardized, so differently typed forms can compare equal.
    const bool listed = std::find(folders.begin(), folders.end(), library) != folders.end();
    if (fs::is_directory(library, error) && !listed) then_folders.push_back(library);
  }
  const media_relinker::SearchOutcome found = media_relinker::search_then(missing, folders, then_folders, folder);

  std::map<std::string, std::int64_t> clips;
  for (const Track* track : project.video_and_audio_tracks())
    for (const Clip& clip : track->clips)
      if (const MediaContent* content = clip.content.as_media()) ++clips[content->mediaID];

  RelinkResult result;
  result.revision = snapshot.revision;
  result.dryRun = request.dryRun;
  for (const fs::path& f : folders) result.searched.push_back(path_string(f));
  // The library is reported as searched only when an item was missing; otherwise there was nothing
  // to look for in it.
  if (!missing.empty() && !then_folders.empty()) result.searched.push_back(path_string(then_folders.front()));
  for (const media_relinker::RelinkMatch& m : found.matches) result.relinked.push_back({m.media_id, m.from, m.to});
  for (const MediaItem& item : missing) {
    const bool matched = std::any_of(found.matches.begin(), found.matches.end(),
                                     [&](const media_relinker::RelinkMatch& m) { return m.media_id == item.id; });
    if (matched) continue;
    const auto count = clips.find(item.id);
    // The search reports ambiguous files by path and not by ID, so items that share a path share
    // the flag.
    const bool ambiguous =
        std::find(found.ambiguous.begin(), found.ambiguous.end(), item.path) != found.ambiguous.end();
    result.missing.push_back({item.id, item.path, count == clips.end() ? 0 : count->second, ambiguous});
  }
  if (found.matches.empty() || request.dryRun) return result;

  // The search isn't repeated on a retry; each pass filters the same matches against the project
  // as it is now.
  for (int attempt = 1;; ++attempt) {
    const ProjectSnapshot fresh = service.coordinator()->snapshot();
    std::vector<media_relinker::RelinkMatch> remaining;
    for (const media_relinker::RelinkMatch& m : found.matches) {
      const MediaItem* item = fresh.project->media_item(m.media_id);
      // A match holds only while the item exists and still has the path that was missing. If
      // someone has changed it from a.mov to moved/a.mov, relinking would overwrite that edit.
      if (item && item->path == m.from) remaining.push_back(m);
    }
    if (remaining.empty()) {
      result.revision = service.coordinator()->revision();
      return result;
    }
    ApplyRequest batch;
    batch.commands = media_relinker::commands(remaining);
    // Counts the matches left after the filter, not those found: 1 gives "Relink 1 missing file",
    // 2 gives "Relink 2 missing files".
    batch.label = request.label.value_or(
        fmt::format("Relink {} missing file{}", remaining.size(), remaining.size() == 1 ? "" : "s"));
    batch.author = request.author;
    batch.expectedRevision = fresh.revision;
    if (options.before_apply) options.before_apply();
    auto applied = apply_ops::apply(service, batch, caller.author);
    if (!applied) {
      if (is_stale(applied.error()) && attempt < kAttempts) continue;
      return unexpected(std::move(applied.error()));
    }
    result.applied = std::move(*applied);
    result.revision = service.coordinator()->revision();
    return result;
  }
}

}  // namespace media_intake_ops

namespace {

// Both operations look for this machine's shared media library as each call arrives, so a library moved in the
// settings counts from the next call on.
const operation_catalogue::Registrar import_media_operation(
    ServiceOperation::importMedia,
    operation_catalogue::typed<ImportMediaRequest>([](EngineService& service, const ImportMediaRequest& request,
                                                      const CallContext& caller) {
      return media_intake_ops::import_media(service, request, caller,
                                            {.shared_library = service.locate_shared_library()});
    }));

const operation_catalogue::Registrar relink_operation(
    ServiceOperation::relink,
    operation_catalogue::typed<RelinkRequest>([](EngineService& service, const RelinkRequest& request,
                                                 const CallContext& caller) {
      return media_intake_ops::relink(service, request, caller, {.shared_library = service.locate_shared_library()});
    }));

}  // namespace
}  // namespace corvelin
