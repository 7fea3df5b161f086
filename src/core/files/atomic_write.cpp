#include "core/files/atomic_write.h"

#include <cerrno>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include <fmt/format.h>

namespace corvelin {

namespace {

std::error_code last_error() { return std::error_code(errno, std::generic_category()); }

Result<void, std::error_code> write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return unexpected(last_error());
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

// Flushes the folder so the rename itself survives a crash; failures here change nothing on disk.
void sync_folder(const std::filesystem::path& folder) {
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

std::filesystem::path atomic_temporary_path(const std::filesystem::path& target) {
  std::string name = target.filename().string();
  return target.parent_path() / fmt::format(".{}.tmp-{}", name, ::getpid());
}

Result<void, std::error_code> write_atomically(std::string_view bytes, const std::filesystem::path& target,
                                               mode_t mode) {
  return write_atomically(bytes, target, atomic_temporary_path(target), mode);
}

Result<void, std::error_code> write_atomically(std::string_view bytes, const std::filesystem::path& target,
                                               const std::filesystem::path& temporary, mode_t mode) {
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) return unexpected(last_error());
  auto fail = [&](std::error_code error) -> Result<void, std::error_code> {
    ::unlink(temporary.c_str());
    return unexpected(error);
  };
  if (auto written = write_all(fd, bytes); !written) {
    ::close(fd);
    return fail(written.error());
  }
  if (::fsync(fd) != 0) {
    const auto error = last_error();
    ::close(fd);
    return fail(error);
  }
  if (::close(fd) != 0) return fail(last_error());
  if (::rename(temporary.c_str(), target.c_str()) != 0) return fail(last_error());
  sync_folder(target.parent_path());
  return {};
}

}  // namespace corvelin
