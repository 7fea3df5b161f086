#pragma once
// Pointing projects at the copies once they are in place: the other project files that share the
// project's folder, the table of path rewrites a run makes, the edit commands that carry it out on one
// project, and how they reach each project (rewritten copies saved into an archive; one undoable edit of
// the open project and one saved edit of each other project when consolidating). Also the clearing of
// leftover hidden copies and the run's result.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "api/archive/archive_plan.h"
#include "api/errors/service_error.h"
#include "core/commands/edit_command.h"
#include "core/result.h"

namespace corvelin {

class ProjectSession;

namespace archive_rewrite {

// Stored path text to the text it becomes (relative to the target folder).
using Rewrites = std::map<std::string, std::string>;

inline constexpr int kEditAttempts = 10;

// The other project files of the folder, in byte order of their names, each brought up to date from its
// journal; one that can't be read becomes a warning.
std::vector<ProjectEntry> other_projects(const project_folder::ProjectFolder& folder,
                                         const std::filesystem::path& open_file, std::vector<std::string>& warnings);

// From the in-folder references, the folder jobs' final names and the outside jobs.
Rewrites build_rewrites(const Plan& plan);

struct RewriteCommands {
  std::vector<EditCommand> commands;
  std::int64_t count = 0;  // stored paths changed
};
// The commands that point one project at the copies. `arrived` holds media added to the project after the
// plan was made: a second item for a copy that arrived meanwhile, shown by no clip, is removed.
RewriteCommands rewrite_commands(const Project& project, const Rewrites& rewrites,
                                 const std::set<std::string>& arrived = {});
// The commands carried out on a copy of the project.
Result<std::pair<Project, std::int64_t>, ServiceError> rewritten(const Project& project, const Rewrites& rewrites);

// Archive runs: a rewritten copy of every project of the plan saved into the target folder. Answers the
// other projects' reports.
Result<std::vector<OtherProjectFile>, ServiceError> save_copies(const Plan& plan, const Rewrites& rewrites);

struct OpenProjectEdit {
  std::shared_ptr<ProjectSession> session;
  EditApplier applier;
  std::optional<std::string> label;
  std::string author;
};
// Consolidating runs: one edit of the open project, made again from a fresh snapshot while it comes back
// stale (ten attempts in all), then a save. Answers the project's revision.
Result<std::int64_t, ServiceError> rewrite_open_project(const OpenProjectEdit& edit, const Plan& plan,
                                                        const Rewrites& rewrites);
// Consolidating runs: each other project that needs it, opened in a session of its own, edited and saved.
// Never fails: a project left unchanged is reported with a note.
std::vector<OtherProjectFile> rewrite_other_projects(const std::string& author, const Rewrites& rewrites,
                                                     const std::vector<ProjectEntry>& entries);

// Removes ".{name}.vantle-copy" files from every folder that received a file. Failures are ignored.
void remove_leftover_copies(const Plan& plan);

ArchiveResult result(const Plan& plan, const std::filesystem::path& project_file, bool dry_run,
                     std::optional<std::int64_t> revision, std::vector<OtherProjectFile> others,
                     std::optional<std::string> manifest);

}  // namespace archive_rewrite
}  // namespace corvelin
