/*
 * Derives a permission allowance from a package's project file and applies it in two ways: to
 * folders as they are made, and to entries that already exist. package_allowance is the one place
 * where the decision falls; the rest mask with its result, and 07777 means nothing is withheld.
 */
#include "core/files/package_modes.h"

#include <sys/stat.h>

#include <cerrno>
#include <vector>

#include "core/files/file_descriptor.h"
#include "core/files/twin_layout.h"

namespace corvelin {

namespace {

namespace fs = std::filesystem;

// The bits an entry keeps, when they are fewer than it has.
void restrict_entry(const fs::path& path, mode_t allowance) {
  struct stat info {};
  // chmod follows links, so a link is skipped here to keep its target, perhaps outside the
  // package, unchanged.
  if (::lstat(path.c_str(), &info) != 0 || S_ISLNK(info.st_mode)) return;
  // 07777 drops the file-type bits; a 0666 file under an allowance of 0700 keeps 0600.
  const mode_t kept = info.st_mode & 07777 & allowance;
  if (kept != (info.st_mode & 07777)) ::chmod(path.c_str(), kept);
}

}  // namespace

mode_t package_allowance(const fs::path& path) {
  if (has_nul_byte(path)) return 07777;
  const std::optional<fs::path> package = TwinLayout::package_containing(path);
  if (!package) return 07777;
  struct stat project {};
  if (::stat(TwinLayout::package_project_url(*package).c_str(), &project) != 0) return 07777;
  // The owner's bits are kept whatever the project file says. A project file of mode 0640 gives
  // 0700 | 0070 = 0770.
  mode_t allowance = 07700;
  if ((project.st_mode & S_IRGRP) != 0) allowance |= 0070;
  if ((project.st_mode & S_IROTH) != 0) allowance |= 0007;
  return allowance;
}

mode_t package_file_mode(const fs::path& path, mode_t mode) { return mode & package_allowance(path); }

mode_t package_folder_mode(const fs::path& path) { return 0777 & package_allowance(path); }

bool make_package_folder(const fs::path& folder, std::error_code& error) {
  error.clear();
  if (has_nul_byte(folder)) {
    error = std::make_error_code(std::errc::invalid_argument);
    return false;
  }
  if (::mkdir(folder.c_str(), package_folder_mode(folder)) == 0) return true;
  // Taken at once, because the stat below may overwrite errno.
  const std::error_code failed = last_os_error();
  struct stat info {};
  // A folder already there, even one made by another process a moment ago, is no error; a file in
  // the way is.
  if (failed != std::errc::file_exists || ::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) error = failed;
  return false;
}

bool make_package_folders(const fs::path& folder, std::error_code& error) {
  error.clear();
  fs::path target = folder;
  while (!target.has_filename() && target.has_relative_path()) target = target.parent_path();  // "a/b/" is "a/b"
  if (target.empty()) return false;
  // The folders missing, deepest first, up to the first that stands.
  std::vector<fs::path> missing;
  for (fs::path at = target; !at.empty(); at = at.parent_path()) {
    struct stat info {};
    // A path with a NUL byte counts as missing, so make_package_folder gets to refuse it with
    // invalid_argument.
    if (!has_nul_byte(at) && ::stat(at.c_str(), &info) == 0) break;
    missing.push_back(at);
    // The root is its own parent; without this the walk up would not end.
    if (at == at.parent_path()) break;
  }
  bool made = false;
  // Parents come first, since mkdir makes one level. With only "a" standing, "a/b/c" makes "a/b",
  // then "a/b/c", and made keeps the answer for the last.
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    made = make_package_folder(*it, error);
    if (error) return false;
  }
  // Nothing was missing, so make_package_folder never checked the target, which may be a file.
  if (missing.empty()) {
    struct stat info {};
    if (::stat(target.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
      error = std::make_error_code(std::errc::not_a_directory);
  }
  return made;
}

void restrict_to_package(const fs::path& entry) { restrict_to_package(entry, entry); }

void restrict_to_package(const fs::path& entry, const fs::path& place) {
  const mode_t allowance = package_allowance(place);
  if (allowance == 07777) return;
  // The folder itself can go first: the allowance keeps the owner's bits, so the owner can still
  // walk into it.
  restrict_entry(entry, allowance);
  std::error_code error;
  // symlink_status does not follow links, so a link to a folder ends here and its contents stay as
  // they are.
  if (fs::symlink_status(entry, error).type() != fs::file_type::directory) return;
  fs::recursive_directory_iterator it(entry, error);
  for (const fs::recursive_directory_iterator end; !error && it != end; it.increment(error))
    restrict_entry(it->path(), allowance);
}

}  // namespace corvelin
