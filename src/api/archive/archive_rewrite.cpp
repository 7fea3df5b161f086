/*
 * Turns a finished plan into edits that make projects name the copied files. build_rewrites makes
 * one table from stored text to new text, and rewrite_commands turns it into edit commands for one
 * project at a time. Archive runs apply those commands to a copy and save it in the target folder;
 * consolidating runs apply them to live projects, guarded by the revision they were made from and
 * made again when that has moved on. The table depends on the jobs' final names, so it has to be
 * built after those are settled. The plan is read here and left unchanged.
 */
#include "api/archive/archive_rewrite.h"

#include <algorithm>
#include <span>
#include <system_error>
#include <variant>

#include <fmt/format.h>

#include "api/archive/archive_walk.h"
#include "api/seams/media_jobs.h"
#include "api/session/project_session.h"
#include "core/commands/command_args.h"
#include "core/commands/edit_batch.h"
#include "core/coordinator/project_coordinator.h"
#include "core/dispatch/apply_on_copy.h"
#include "core/json/containers.h"
#include "core/json/json_value.h"
#include "core/project_store/project_file.h"
#include "core/project_store/project_journal.h"

namespace corvelin::archive_rewrite {

namespace fs = std::filesystem;
using archive_plan::folded;
using project_folder::path_string;
using project_folder::path_text;

namespace {

// The effect's LUT path when it is a LUT effect that names one.
const std::string* lut_path(const Effect& effect) {
  // A missing, non-text or empty path counts as no path. The pointer belongs to the effect's own
  // parameter, so it is good only until that parameter is replaced.
  if (effect.type != "lut") return nullptr;
  const auto it = effect.params.find("path");
  if (it == effect.params.end()) return nullptr;
  const std::string* text = it->second.as_string();
  return text && !text->empty() ? text : nullptr;
}

// The target of a stored path when the rewrites change it.
const std::string* target_of(const Rewrites& rewrites, const std::string& stored) {
  // The lookup is by the exact stored text. A path that maps to itself gives null just like an
  // unknown one, so neither makes a command or adds to the count.
  const auto it = rewrites.find(stored);
  return it != rewrites.end() && it->second != stored ? &it->second : nullptr;
}

// Calls nest for inner objects: patch_of({{"params", patch_of({{"path", p}})}}) gives {"params":
// {"path": p}}.
JSONValue patch_of(std::initializer_list<std::pair<std::string, JSONValue>> members) {
  JSONObject patch;
  for (const auto& [key, value] : members) patch.set(key, value);
  return JSONValue(std::move(patch));
}

}  // namespace

// A folder that can't be opened gives an empty list without a warning. If reading stops halfway,
// the projects found so far are still used.
std::vector<ProjectEntry> other_projects(const project_folder::ProjectFolder& folder, const fs::path& open_file,
                                         std::vector<std::string>& warnings) {
  std::vector<fs::path> paths;
  std::error_code error;
  fs::directory_iterator it(folder.folder(), error);
  if (error) return {};
  for (; it != fs::directory_iterator(); it.increment(error)) {
    if (error) break;
    paths.push_back(it->path());
  }
  // A directory lists its entries in no fixed order; sorting keeps the order of warnings and
  // reports the same from run to run.
  std::stable_sort(paths.begin(), paths.end(), [](const fs::path& a, const fs::path& b) {
    return path_text(a.filename()) < path_text(b.filename());
  });
  const std::string open_name = path_text(open_file.filename());
  std::vector<ProjectEntry> entries;
  for (const fs::path& path : paths) {
    const std::string name = path_text(path.filename());
    // The open project is recognized by file name alone, which is enough because the scan covers a
    // single folder. Hidden files are passed over too.
    if (path.extension() != ".vantle" || name.starts_with('.') || name == open_name) continue;
    auto loaded = ProjectFile::load(path);
    if (!loaded) {
      warnings.push_back(fmt::format("{} couldn't be read, so it's left as it is: {}", name, loaded.error()));
      continue;
    }
    ProjectEntry entry{std::move(loaded->first), path, loaded->second, false};
    // Project and revision are replaced together, so the revision belongs to the recovered content
    // and not to the older file.
    if (auto recovered = ProjectJournal::for_project(path).recover(entry.project, entry.revision)) {
      entry.project = std::move(recovered->project);
      entry.revision = recovered->revision;
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

// A reference at "media/a.mov" whose copy ended up as "media/a-2.mov" maps to "media/a-2.mov". If
// the copy kept its name, a stored "/p/media/a.mov" maps to "media/a.mov", and a stored
// "media/a.mov" needs no entry.
Rewrites build_rewrites(const Plan& plan) {
  std::map<std::string, const Job*> by_planned;
  // When two planned names fold to the same key, the first job is kept. The pointers lead into
  // plan.folder_jobs, which doesn't change during the call.
  for (const Job& job : plan.folder_jobs) by_planned.try_emplace(folded(job.planned), &job);
  Rewrites rewrites;
  for (const auto& [stored, reference] : plan.in_folder_references) {
    const auto job = by_planned.find(folded(reference.relative));
    // Both sides are folded, so a final name that differs from the reference only in what folding
    // removes isn't treated as a rename.
    if (job != by_planned.end() && folded(job->second->final) != folded(reference.relative)) {
      rewrites[stored] = job->second->final;
    } else if (stored != reference.relative) {
      rewrites[stored] = reference.relative;
    }
  }
  // Runs last, so for a stored text found in both tables the outside job's final name wins.
  for (const auto& [stored, index] : plan.stored_paths) rewrites[stored] = plan.outside_jobs[index].final;
  return rewrites;
}

// The order of the output matters: media updates first, then each track's effects between its lock
// changes, then removals. count tells stored paths changed, not commands, so the lock changes and
// removals don't add to it.
RewriteCommands rewrite_commands(const Project& project, const Rewrites& rewrites,
                                 const std::set<std::string>& arrived) {
  RewriteCommands out;
  // An empty table ends the work here, including the removal of arrived items: without rewrites no
  // path can be a new target.
  if (rewrites.empty()) return out;
  std::set<std::string> new_paths;
  std::set<std::string> changed;
  for (const MediaItem& item : project.media) {
    JSONObject patch;
    if (const std::string* target = target_of(rewrites, item.path)) {
      patch.set("path", JSONValue(*target));
      ++out.count;
      new_paths.insert(*target);
      // Holds items whose main path changed. A change to the live photo video or a LUT alone
      // doesn't put an item here.
      changed.insert(item.id);
    }
    if (item.livePhotoVideo) {
      if (const std::string* target = target_of(rewrites, *item.livePhotoVideo)) {
        patch.set("livePhotoVideo", JSONValue(*target));
        ++out.count;
        new_paths.insert(*target);
      }
    }
    // Worked on as a copy, since the project is const and the patch needs the whole list.
    std::vector<Effect> look = item.look;
    for (Effect& effect : look) {
      const std::string* path = lut_path(effect);
      if (!path) continue;
      if (const std::string* target = target_of(rewrites, *path)) {
        effect.params["path"] = ParamValue::string(*target);
        ++out.count;
      }
    }
    // The patch carries the complete list of effects, not just the changed one. The comparison
    // keeps an untouched look out of the patch.
    if (look != item.look) patch.set("look", JSONValue::from(look));
    // One command per item, however many of its paths change: a new path, a new live photo video
    // and one LUT add 3 to count but make a single command.
    if (patch.size() > 0) out.commands.emplace_back(UpdateMediaArgs{item.id, JSONValue(std::move(patch))});
  }
  for (const Track* track : project.video_and_audio_tracks()) {
    std::vector<EditCommand> collected;
    for (const Clip& clip : track->clips) {
      // A clip may lack video or audio, and the null stands for the missing part.
      for (const std::vector<Effect>* effects :
           {clip.video ? &clip.video->effects : nullptr, clip.audio ? &clip.audio->effects : nullptr}) {
        if (!effects) continue;
        for (const Effect& effect : *effects) {
          const std::string* path = lut_path(effect);
          const std::string* target = path ? target_of(rewrites, *path) : nullptr;
          if (!target) continue;
          collected.emplace_back(
              UpdateEffectArgs{clip.id, effect.id, patch_of({{"params", patch_of({{"path", JSONValue(*target)}})}})});
        }
      }
    }
    // A track with nothing to change gets no lock commands either, so it stays out of the edit.
    if (collected.empty()) continue;
    out.count += static_cast<std::int64_t>(collected.size());
    // The effect edits have to run while the track is unlocked, so the unlock goes in front of
    // them. The lock comes back only for a track that was locked at the start; the others stay
    // open.
    out.commands.emplace_back(UpdateTrackArgs{track->id, patch_of({{"locked", JSONValue(false)}})});
    for (EditCommand& command : collected) out.commands.push_back(std::move(command));
    if (track->locked) out.commands.emplace_back(UpdateTrackArgs{track->id, patch_of({{"locked", JSONValue(true)}})});
  }
  if (!arrived.empty()) {
    std::set<std::string> shown;
    // Collects the media shown by any clip, since removing one of those would take the media from
    // under the clip.
    for (const Track* track : project.video_and_audio_tracks())
      for (const Clip& clip : track->clips)
        if (const MediaContent* media = clip.content.as_media()) shown.insert(media->mediaID);
    for (const MediaItem& item : project.media) {
      // Say item m1 is rewritten from "/in/a.mov" to "media/a.mov", and m2 arrived meanwhile
      // already pointing at "media/a.mov". m2 is removed if no clip shows it. An arrived item
      // whose own path was rewritten is in `changed` and stays.
      if (arrived.count(item.id) && new_paths.count(item.path) && !changed.count(item.id) && !shown.count(item.id))
        out.commands.emplace_back(RemoveMediaArgs{item.id});
    }
  }
  return out;
}

Result<std::pair<Project, std::int64_t>, ServiceError> rewritten(const Project& project, const Rewrites& rewrites) {
  RewriteCommands made = rewrite_commands(project, rewrites);
  // With no commands the project comes back as a plain copy and the apply step is skipped.
  if (made.commands.empty()) return std::pair<Project, std::int64_t>(project, made.count);
  auto applied = apply_on_copy(project, std::span<const EditCommand>(made.commands), EditContext::defaults());
  if (!applied) return unexpected(ServiceError::from(applied.error().error));
  return std::pair<Project, std::int64_t>(std::move(applied->project), made.count);
}

// Stops at the first project that can't be rewritten or saved and returns that error. Copies saved
// before it stay in the target folder.
Result<std::vector<OtherProjectFile>, ServiceError> save_copies(const Plan& plan, const Rewrites& rewrites) {
  std::vector<OtherProjectFile> others;
  for (const ProjectEntry& entry : plan.entries) {
    auto [copy, count] = TRY(rewritten(entry.project, rewrites));
    const fs::path place = plan.target_folder / entry.file.filename();
    // Comes before the save, so history left at this place under the same file name doesn't get
    // joined to the new copy.
    ProjectFile::forget_history(place);
    // The copy keeps the revision of the project it was made from.
    auto saved = ProjectFile::save(copy, entry.revision, place);
    if (!saved) return unexpected(ServiceError::create(ServiceErrorCode::internalError, saved.error().message));
    // The open project is saved like the others but isn't reported among them.
    if (!entry.open) others.push_back({path_text(entry.file.filename()), count, std::nullopt});
  }
  return others;
}

Result<std::int64_t, ServiceError> rewrite_open_project(const OpenProjectEdit& edit, const Plan& plan,
                                                        const Rewrites& rewrites) {
  // The first entry is taken as the open project, so whoever fills plan.entries must put it in
  // front. With no entries, every item in the snapshot counts as arrived.
  std::set<std::string> planned_ids;
  if (!plan.entries.empty())
    for (const MediaItem& item : plan.entries.front().project.media) planned_ids.insert(item.id);
  std::int64_t revision = 0;
  // Snapshot, arrived items and commands are all made anew on each attempt, because commands built
  // from an older snapshot may no longer fit the project.
  for (int attempt = 1;; ++attempt) {
    const ProjectSnapshot snapshot = edit.session->coordinator()->snapshot();
    std::set<std::string> arrived;
    for (const MediaItem& item : snapshot.project->media)
      if (!planned_ids.count(item.id)) arrived.insert(item.id);
    RewriteCommands made = rewrite_commands(*snapshot.project, rewrites, arrived);
    // Nothing to change is a success: the snapshot's revision is the answer, and the save below
    // still runs.
    if (made.commands.empty()) {
      revision = snapshot.revision;
      break;
    }
    const std::size_t outside = plan.outside_jobs.size();
    // A label from the caller wins. Otherwise 0 outside files give the text about relative paths,
    // 1 gives "Bring 1 file into the project folder" and 3 give "Bring 3 files into the project
    // folder".
    std::string label = edit.label.value_or(
        outside == 0 ? std::string("Make paths relative to the project folder")
                     : fmt::format("Bring {} file{} into the project folder", outside, outside == 1 ? "" : "s"));
    EditBatch batch = EditBatch::create(std::move(label), std::move(made.commands));
    batch.author = edit.author;
    // Ties the batch to the snapshot it was made from, so an edit that slipped in between shows as
    // stale instead of being mixed with it.
    batch.expectedRevision = snapshot.revision;
    auto applied = edit.applier(batch);
    if (applied) {
      revision = *applied;
      break;
    }
    // Only a stale revision is tried again. On the tenth attempt even that is returned as the
    // error, so the loop ends.
    if (applied.error().known_code() == ServiceErrorCode::staleRevision && attempt < kEditAttempts) continue;
    return unexpected(std::move(applied.error()));
  }
  // If the save fails its error is returned, although the edit has already been applied in the
  // session.
  TRY(edit.session->save());
  return revision;
}

std::vector<OtherProjectFile> rewrite_other_projects(const std::string& author, const Rewrites& rewrites,
                                                     const std::vector<ProjectEntry>& entries) {
  std::vector<OtherProjectFile> out;
  for (const ProjectEntry& entry : entries) {
    if (entry.open) continue;
    // A cheap test on the project as loaded for the plan avoids opening a session for nothing.
    // Projects that pass through here don't appear in the report at all.
    if (rewrite_commands(entry.project, rewrites).count == 0) continue;
    const std::string name = path_text(entry.file.filename());
    std::int64_t count = 0;
    std::optional<ServiceError> failure;
    auto opened = ProjectSession::open_with(entry.file, SessionOwner::cli, seams::media_jobs());
    if (!opened) {
      failure = std::move(opened.error());
    } else {
      const std::shared_ptr<ProjectSession>& session = *opened;
      // The commands are made from the session's own snapshot, not from the plan's entry, because
      // the project may have changed since it was loaded.
      for (int attempt = 1;; ++attempt) {
        auto coordinator = session->coordinator();
        const ProjectSnapshot snapshot = coordinator->snapshot();
        RewriteCommands made = rewrite_commands(*snapshot.project, rewrites);
        // The paths may already have been changed by now. That isn't a failure: the project is
        // saved and reported with 0 and no note.
        if (made.commands.empty()) {
          count = 0;
          break;
        }
        EditBatch batch = EditBatch::create("Point at the copies in the project folder", std::move(made.commands));
        batch.author = author;
        batch.expectedRevision = snapshot.revision;
        auto applied = coordinator->apply(std::move(batch));
        if (applied) {
          count = made.count;
          break;
        }
        // A project that changed in between is tried again from a new snapshot, up to
        // kEditAttempts in all; any other error ends the loop and becomes the note.
        if (std::holds_alternative<EditError::Changed>(applied.error().value) && attempt < kEditAttempts) continue;
        failure = ServiceError::from(applied.error());
        break;
      }
      // A failed edit isn't saved, but the session is closed in either case.
      if (!failure) {
        if (auto saved = session->save(); !saved) failure = std::move(saved.error());
      }
      (void)session->close();
    }
    // One report per project opened: the count on success, a hint to archive from elsewhere when
    // it is locked, or the error's text for the rest. One failing project doesn't stop those after
    // it.
    if (!failure) {
      out.push_back({name, count, std::nullopt});
    } else if (failure->known_code() == ServiceErrorCode::locked) {
      out.push_back({name, 0,
                     std::string("open somewhere else, so it still points outside the folder; archive it from there, "
                                 "or once it's closed")});
    } else {
      out.push_back({name, 0, fmt::format("left as it is: {}", failure->message)});
    }
  }
  return out;
}

void remove_leftover_copies(const Plan& plan) {
  // A set, so a folder that received many files is searched once.
  std::set<fs::path> folders;
  for (const std::vector<Job>* jobs : {&plan.folder_jobs, &plan.outside_jobs})
    for (const Job& job : *jobs) folders.insert((plan.target_folder / job.final).parent_path());
  for (const fs::path& folder : folders) {
    std::error_code error;
    fs::directory_iterator it(folder, error);
    if (error) continue;
    // Names are gathered first and removed afterwards, so the folder doesn't change while it is
    // being listed.
    std::vector<fs::path> leftovers;
    for (; it != fs::directory_iterator(); it.increment(error)) {
      if (error) break;
      const std::string name = path_text(it->path().filename());
      // Goes by name alone, so a leftover of an earlier run in the same folder is removed as well.
      if (name.starts_with('.') && name.ends_with(".vantle-copy")) leftovers.push_back(it->path());
    }
    for (const fs::path& leftover : leftovers) fs::remove(leftover, error);
  }
}

// Computes the totals from the jobs' outcomes, so it has to run after copying is over, except for
// a dry run, where the outcomes don't decide the copied counts.
ArchiveResult result(const Plan& plan, const fs::path& project_file, bool dry_run, std::optional<std::int64_t> revision,
                     std::vector<OtherProjectFile> others, std::optional<std::string> manifest) {
  ArchiveResult r;
  r.mode = plan.archive_mode ? ArchiveMode::archive : ArchiveMode::consolidate;
  r.dryRun = dry_run;
  r.project = path_string(project_file);
  r.folder = path_string(plan.target_folder);
  r.projectFile = path_string(plan.target_folder / project_file.filename());
  for (const Job& job : plan.outside_jobs)
    r.collected.push_back({job.final, job.kind, job.original, job.bytes, job.sha256, job.outcome, job.used_by});
  r.missing = plan.missing;
  r.fonts = plan.fonts;
  r.leftOut = plan.left_out;
  // Counts every folder job, including those reused, so it can be higher than copiedFiles.
  r.folderFiles = static_cast<std::int64_t>(plan.folder_jobs.size());
  for (const Job& job : plan.folder_jobs) r.folderBytes += job.bytes;
  r.folderParts = archive_walk::parts(plan.folder_jobs);
  for (const std::vector<Job>* jobs : {&plan.folder_jobs, &plan.outside_jobs}) {
    for (const Job& job : *jobs) {
      // A clone counts as a copy: both put a new file into the target folder.
      const bool copied = job.outcome == ArchivedFileOutcome::cloned || job.outcome == ArchivedFileOutcome::copied;
      if (dry_run || copied) {
        ++r.copiedFiles;
        r.copiedBytes += job.bytes;
      }
      if (job.outcome == ArchivedFileOutcome::reused) ++r.reusedFiles;
    }
  }
  for (const auto& [stored, reference] : plan.in_folder_references)
    if (stored != reference.relative) ++r.madeRelative;
  r.warnings = plan.warnings;
  // Just a real run warns about renamed files. With planned "media/a.mov" and final
  // "media/a-2.mov" the text names both, so the user can find the copy.
  if (!dry_run) {
    for (const Job& job : plan.folder_jobs) {
      if (job.final != job.planned)
        r.warnings.push_back(fmt::format("{} was already in the archive with different content, so this copy is {}.",
                                         job.planned, job.final));
    }
  }
  r.otherProjects = std::move(others);
  r.manifest = std::move(manifest);
  r.revision = revision;
  return r;
}

}  // namespace corvelin::archive_rewrite
