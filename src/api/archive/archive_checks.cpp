/*
 * Picks the archive folder inside a destination and tests a finished plan against locks, links and
 * free space, mostly by asking the file system and changing nothing there. archive_folder settles
 * the folder first, leaning on is_archive to recognize an earlier archive of the same project. The
 * check functions then take a target folder or a plan and return either an empty success or the
 * error to show the person. They keep no state between calls, and a failed stat, open or directory
 * listing mostly lets the run go on instead of stopping it.
 */
#include "api/archive/archive_checks.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "api/archive/archive_walk.h"
#include "api/session/lock_sys.h"
#include "api/session/session_lock.h"
#include "core/files/linked_state_folder.h"
#include "core/files/read_whole_file.h"
#include "core/json/obj.h"
#include "core/json/parse.h"

namespace corvelin::archive_checks {

namespace fs = std::filesystem;
using project_folder::path_string;

namespace {

// How many components a path has ("/" counts as one).
std::size_t components(const fs::path& path) {
  // Empty components are skipped because a trailing slash yields one: "/a/b/" counts as 3.
  // check_space uses the number to stop climbing at the root.
  std::size_t n = 0;
  for (auto it = path.begin(); it != path.end(); ++it)
    if (!it->empty()) ++n;
  return n;
}

// The mount point of the volume that holds the folder: the highest parent on the same device.
fs::path mount_point(const fs::path& folder, dev_t device) {
  // Climbs until the parent is on another device, can't be examined, or is the path itself, as at
  // "/". With a volume mounted at /media/Disk, /media/Disk/a climbs once and stops, since /media
  // has a different st_dev.
  fs::path at = folder;
  for (;;) {
    const fs::path parent = at.parent_path();
    if (parent.empty() || parent == at) return at;
    struct stat st {};
    if (::stat(parent.c_str(), &st) != 0 || st.st_dev != device) return at;
    at = parent;
  }
}

// Reads the whole file and compares project.id in its JSON. A file that can't be read, isn't JSON
// or lacks the field gives false, so it counts as no match and not as an error.
bool project_file_with_id(const fs::path& file, std::string_view project_id) {
  auto bytes = read_whole_file(file);
  if (!bytes) return false;
  auto json = parse_bytes(*bytes);
  if (!json || !json->as_object()) return false;
  const Json* project = json->as_object()->find("project");
  if (!project || !project->as_object()) return false;
  const Json* id = project->as_object()->find("id");
  return id && id->as_string() && *id->as_string() == project_id;
}

}  // namespace

// The caller must pass real_project_folder already resolved, because it is compared as text with
// resolved paths. Nothing is created here: the result may name a folder that doesn't exist yet.
Result<fs::path, ServiceError> archive_folder(const fs::path& destination,
                                              const project_folder::ProjectFolder& project_folder,
                                              std::string_view real_project_folder, std::string_view project_id) {
  std::error_code error;
  if (!fs::is_directory(destination, error)) {
    return unexpected(ServiceError::create(
        ServiceErrorCode::notFound,
        fmt::format("There's no folder at {} to archive into. If it's on another computer, check the share is mounted.",
                    path_string(destination))));
  }
  // Links are resolved first, so a link that lies elsewhere but leads into the project is refused
  // too. A destination that can't be resolved skips this test.
  if (const std::optional<std::string> resolved = archive_plan::real_path(destination)) {
    if (*resolved == real_project_folder || archive_plan::is_inside(*resolved, real_project_folder)) {
      return unexpected(ServiceError::create(
          ServiceErrorCode::invalid, fmt::format("The archive can't go inside the project's own folder. Pick a folder "
                                                 "outside {}.",
                                                 path_string(project_folder.folder()))));
    }
  }
  const fs::path name = project_folder.folder().filename();
  for (int n = 1; n <= 999; ++n) {
    const fs::path candidate =
        n == 1 ? destination / name : destination / fmt::format("{} {}", project_folder::path_text(name), n);
    struct stat st {};
    // lstat doesn't follow links, so a link whose target is gone still counts as a taken name.
    if (::lstat(candidate.c_str(), &st) != 0) return candidate;
    // When the destination is the project's parent folder, the first candidate is the project
    // folder itself. Its project file carries the right ID, so is_archive would accept it; this
    // skip moves on to the name with " 2".
    const std::optional<std::string> resolved = archive_plan::real_path(candidate);
    if (resolved && *resolved == real_project_folder) continue;
    if (is_archive(candidate, project_id) || archive_walk::is_empty_folder(candidate)) return candidate;
  }
  return unexpected(
      ServiceError::create(ServiceErrorCode::invalid,
                           fmt::format("Couldn't find a free name for the archive in {}.", path_string(destination))));
}

// The manifest is asked first. One that is absent, unreadable or names another project doesn't
// settle the matter: the project files directly inside the folder are then read one by one.
bool is_archive(const fs::path& folder, std::string_view project_id) {
  if (auto manifest = ArchiveManifest::load(folder); manifest && *manifest && (*manifest)->project.id == project_id)
    return true;
  std::error_code error;
  fs::directory_iterator it(folder, error);
  if (error) return false;
  for (; it != fs::directory_iterator(); it.increment(error)) {
    if (error) break;
    if (it->path().extension() != ".vantle" || it->path().filename() == ".vantle") continue;
    if (project_file_with_id(it->path(), project_id)) return true;
  }
  return false;
}

Result<void, ServiceError> check_open_copies(const fs::path& target_folder, const std::vector<ProjectEntry>& entries) {
  for (const ProjectEntry& entry : entries) {
    // Just the file name is kept, so the copy is looked for directly in the target folder,
    // wherever the entry's own file lies.
    const fs::path copy = target_folder / entry.file.filename();
    auto fd = lock_sys::open(lock_url(copy), false);
    if (!fd) continue;
    auto locked = lock_sys::try_lock(*fd, false);
    // Closing the descriptor lets go of a granted lock at once.
    lock_sys::close(*fd);
    // EWOULDBLOCK means someone else holds the lock. Other errors say nothing about an open copy,
    // so the loop goes on to the next entry.
    if (!locked && locked.error() == EWOULDBLOCK) {
      return unexpected(ServiceError::create(
          ServiceErrorCode::locked,
          fmt::format("The archive's copy of {} is open in the app. Close it there and archive again.",
                      project_folder::path_text(entry.file.filename()))));
    }
  }
  return {};
}

Result<void, ServiceError> check_own_folders(const Plan& plan) {
  // Every folder on the way to every placed file, shallowest first, so that the link named is the one the
  // person made.
  std::set<std::pair<std::size_t, std::string>> relative;
  for (const std::vector<Job>* jobs : {&plan.folder_jobs, &plan.outside_jobs}) {
    for (const Job& job : *jobs) {
      const std::string parent = archive_plan::parent_text(job.final);
      // For a file at "media/a/b.mov" the parent text is "media/a", which adds (1, "media") and
      // (2, "media/a"). The set orders by depth and drops folders shared by several jobs. A file
      // directly in the target folder adds an empty text, filtered out below.
      for (std::size_t depth = 1, end = parent.find('/');; ++depth, end = parent.find('/', end + 1)) {
        relative.emplace(depth, parent.substr(0, end));
        if (end == std::string::npos) break;
      }
    }
  }
  std::vector<fs::path> folders;
  for (const auto& [depth, text] : relative)
    if (!text.empty()) folders.push_back(plan.target_folder / text);
  if (auto refused = refuse_linked_folders(
          folders, "the project's files are gathered only into folders of its own, so nothing was copied.");
      !refused)
    return unexpected(ServiceError::create(ServiceErrorCode::invalid, refused.error().message));
  return {};
}

Result<void, ServiceError> check_space(const Plan& plan, const disk::AvailableBytes& available) {
  // The target folder may not exist yet, so the space is measured at the nearest parent that does.
  fs::path folder = plan.target_folder;
  struct stat st {};
  while (::stat(folder.c_str(), &st) != 0 && components(folder) >= 2) folder = folder.parent_path();
  if (::stat(folder.c_str(), &st) != 0) return {};
  const std::optional<std::uint64_t> space = available(folder);
  if (!space) return {};
  // The reported space is unsigned and may exceed what a signed count holds, so it is capped
  // before the conversion.
  constexpr std::uint64_t kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  const std::int64_t free = static_cast<std::int64_t>(std::min(*space, kMax));

  std::int64_t needed = 0;
  const auto count = [&](const std::vector<Job>& jobs) {
    for (const Job& job : jobs) {
      // A source on the target's own device adds nothing. One that can't be examined is counted,
      // as it may lie elsewhere. The sum stops at the largest value instead of overflowing.
      struct stat source {};
      if (::stat(job.source.c_str(), &source) != 0 || source.st_dev != st.st_dev)
        needed = job.bytes > std::numeric_limits<std::int64_t>::max() - needed
                     ? std::numeric_limits<std::int64_t>::max()
                     : needed + job.bytes;
    }
  };
  count(plan.folder_jobs);
  count(plan.outside_jobs);
  if (free < 1 || needed <= free) return {};

  const fs::path mount = mount_point(folder, st.st_dev);
  // A volume mounted at /media/Disk is called "Disk" in the message. The root has no such name, so
  // the measured folder's path stands in for it.
  std::string volume = project_folder::path_text(mount.filename());
  if (mount == mount.root_path() || volume.empty()) volume = path_string(folder);
  return unexpected(ServiceError::create(
      ServiceErrorCode::unavailable, fmt::format("There isn't room: the archive needs {} on {} and {} is free. Nothing "
                                                 "was copied.",
                                                 byte_text::size(needed), volume, byte_text::size(free))));
}

}  // namespace corvelin::archive_checks
