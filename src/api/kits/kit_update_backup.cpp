/*
 * Saves a project as a backup under a name no other file has. write_backup makes the folder and
 * encodes the project once, then tries names until one can be created, and passes the open file to
 * write_all, which writes, syncs and closes it. If that fails the file is removed, so a returned
 * path means every step succeeded.
 */
#include "api/kits/kit_update_backup.h"

#include <fcntl.h>
#include <unistd.h>

#include <fmt/format.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "api/kits/kits.h"
#include "core/files/local_clock.h"
#include "core/project_store/project_file.h"

namespace corvelin::kits {

namespace {

std::error_code last_error() { return {errno, std::generic_category()}; }

// Writes every byte and syncs; the file is closed either way.
Result<void, ServiceError> write_all(int fd, std::string_view bytes) {
  // A write may take fewer bytes than asked: if 4 of 10 are written, the loop goes on with the
  // other 6.
  while (!bytes.empty()) {
    const ssize_t wrote = ::write(fd, bytes.data(), bytes.size());
    if (wrote < 0) {
      if (errno == EINTR) continue;
      // The error is taken before closing, because close can change errno.
      const auto error = last_error();
      ::close(fd);
      return unexpected(ServiceError::from(error));
    }
    bytes.remove_prefix(static_cast<std::size_t>(wrote));
  }
  if (::fsync(fd) != 0) {
    const auto error = last_error();
    ::close(fd);
    return unexpected(ServiceError::from(error));
  }
  // Closing can report a write error that hadn't shown before, so its result counts too.
  if (::close(fd) != 0) return unexpected(ServiceError::from(last_error()));
  return {};
}

}  // namespace

std::filesystem::path backup_folder(const std::filesystem::path& project_file) {
  return ProjectFile::support_folder(project_file) / "backups" / "kit-updates";
}

Result<std::filesystem::path, ServiceError> write_backup(const Project& project, std::int64_t revision,
                                                         const std::filesystem::path& project_file,
                                                         std::int64_t target_version, Date now) {
  const std::filesystem::path folder = backup_folder(project_file);
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return unexpected(ServiceError::from(error));

  std::string stem = file_name(project_file.stem());
  if (stem.empty()) stem = "timeline";
  const std::string extension = ProjectFile::backup_extension(project_file);
  const std::string base = fmt::format("{} {} before kit v{}", stem, backup_stamp(now), target_version);
  const std::string text = ProjectFile::encode(project, revision);
  // Claim the name with an exclusive create, so two updates at once never write over each other's backup.
  for (int n = 1;; ++n) {
    const std::filesystem::path path =
        folder / (n == 1 ? fmt::format("{}.{}", base, extension) : fmt::format("{} {}.{}", base, n, extension));
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      if (errno == EINTR) {
        // An interrupted open says nothing about the name, so the step back cancels the loop's ++n
        // and the same name is tried again.
        --n;
        continue;
      }
      return unexpected(ServiceError::from(last_error()));
    }
    if (auto written = write_all(fd, text); !written) {
      // Removing the partial file also frees its name. A failure to remove it is ignored, so the
      // caller gets the write's error.
      std::filesystem::remove(path, error);
      return unexpected(std::move(written.error()));
    }
    return path;
  }
}

}  // namespace corvelin::kits
