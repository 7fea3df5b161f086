/*
 * Moves a file or folder to a free name beside it without replacing what is there. set_aside tries
 * numbered names in turn and relies on rename_without_replacing to report a taken one as
 * file_exists.
 */
#include "core/files/set_aside.h"

#include <cerrno>
#include <cstdio>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

namespace corvelin {

namespace fs = std::filesystem;

namespace {

std::error_code last_error() { return std::error_code(errno, std::generic_category()); }

}  // namespace

Result<void, std::error_code> rename_without_replacing(const fs::path& from, const fs::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
  // Only these errors can mean that the flag is unsupported; others, a taken name included, are
  // final.
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return unexpected(last_error());
  struct stat st {};
  // A file system without the flag: a hard link refuses a taken name just the same, and in one step.
  if (::lstat(from.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) {
    // Linking before unlinking means the file has a name at every moment.
    if (::link(from.c_str(), to.c_str()) == 0) {
      ::unlink(from.c_str());
      return {};
    }
    if (errno == EEXIST) return unexpected(std::make_error_code(std::errc::file_exists));
  }
  // lstat also counts a dangling link as a taken name.
  if (::lstat(to.c_str(), &st) == 0) return unexpected(std::make_error_code(std::errc::file_exists));
  if (::rename(from.c_str(), to.c_str()) != 0) return unexpected(last_error());
  return {};
}

Result<fs::path, std::error_code> set_aside(const fs::path& path) {
  constexpr int kAttempts = 1000;
  for (int n = 1; n <= kAttempts; ++n) {
    fs::path aside = path;
    aside += n == 1 ? std::string(".unreadable") : fmt::format(".unreadable-{}", n);
    Result<void, std::error_code> moved = rename_without_replacing(path, aside);
    if (moved) return aside;
    // Only a taken name is worth another try; other errors would just repeat.
    if (moved.error() != std::make_error_code(std::errc::file_exists)) return unexpected(moved.error());
  }
  return unexpected(std::make_error_code(std::errc::file_exists));
}

}  // namespace corvelin
