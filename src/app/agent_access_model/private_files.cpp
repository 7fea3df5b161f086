#include "app/agent_access_model/private_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/files/atomic_write.h"
#include "core/files/file_descriptor.h"

namespace corvelin::app::agent_access::files {

namespace fs = std::filesystem;

namespace {

constexpr mode_t kPrivateFolderMode = 0700;

bool is_small_file(const struct stat& info, std::size_t limit) {
  return S_ISREG(info.st_mode) && info.st_size >= 0 && static_cast<std::uintmax_t>(info.st_size) <= limit;
}

bool is_private_file(const struct stat& info, std::size_t limit) {
  return is_small_file(info, limit) && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

// The file's bytes; none when the name is missing. A file that grows past the limit while being read is
// refused like one that was too large to begin with.
Result<std::optional<std::string>, Failure> read_checked(const fs::path& path, std::size_t limit, bool owned) {
  if (has_nul_byte(path)) return unexpected(Failure::StorageUnavailable);
  // O_NONBLOCK: opening a FIFO put in the file's place must not hang; regular files ignore it.
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (fd.get() < 0) {
    if (errno == ENOENT) return std::optional<std::string>();
    return unexpected(Failure::StorageUnavailable);
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0 || !(owned ? is_private_file(info, limit) : is_small_file(info, limit)))
    return unexpected(Failure::StorageUnavailable);
  std::string bytes;
  bytes.resize(static_cast<std::size_t>(info.st_size) + 1);
  std::size_t filled = 0;
  for (;;) {
    if (filled == bytes.size()) {
      if (bytes.size() > limit) return unexpected(Failure::StorageUnavailable);
      bytes.resize(std::min(limit + 1, bytes.size() * 2 + 1));
    }
    const ssize_t got = ::read(fd.get(), bytes.data() + filled, bytes.size() - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return unexpected(Failure::StorageUnavailable);
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  if (filled > limit) return unexpected(Failure::StorageUnavailable);
  bytes.resize(filled);
  return std::optional<std::string>(std::move(bytes));
}

}  // namespace

Result<std::string, Failure> read(const fs::path& path, std::size_t limit) {
  auto bytes = TRY(read_checked(path, limit, true));
  if (!bytes) return unexpected(Failure::StorageUnavailable);
  return *std::move(bytes);
}

Result<std::optional<std::string>, Failure> read_if_present(const fs::path& path, std::size_t limit) {
  return read_checked(path, limit, true);
}

Result<std::optional<std::string>, Failure> read_plain_if_present(const fs::path& path, std::size_t limit) {
  return read_checked(path, limit, false);
}

bool present(const fs::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 || errno != ENOENT;
}

Result<void, Failure> write(std::string_view bytes, const fs::path& path, std::size_t limit) {
  if (has_nul_byte(path)) return unexpected(Failure::StorageUnavailable);
  if (present(path))
    if (auto existing = read(path, limit); !existing) return unexpected(existing.error());
  // The exact mode whatever the umask, set on the empty temporary before the bytes go in.
  if (!write_atomically_with_mode(bytes, path, atomic_temporary_path(path), kPrivateFileMode))
    return unexpected(Failure::StorageUnavailable);
  return {};
}

Result<void, Failure> directory(const fs::path& path) {
  if (path.empty() || has_nul_byte(path)) return unexpected(Failure::StorageUnavailable);
  if (!present(path)) {
    std::error_code error;
    if (path.has_parent_path()) fs::create_directories(path.parent_path(), error);
    // Made 0700 from the start; another process making it meanwhile is judged below like any folder.
    if (::mkdir(path.c_str(), kPrivateFolderMode) != 0 && errno != EEXIST)
      return unexpected(Failure::StorageUnavailable);
  }
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (fd.get() < 0) return unexpected(Failure::StorageUnavailable);
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
    return unexpected(Failure::StorageUnavailable);
  if ((info.st_mode & 07777) != kPrivateFolderMode && ::fchmod(fd.get(), kPrivateFolderMode) != 0)
    return unexpected(Failure::StorageUnavailable);
  return {};
}

}  // namespace corvelin::app::agent_access::files
