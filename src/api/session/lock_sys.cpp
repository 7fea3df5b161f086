/*
 * Wraps the system calls behind a flock-based lock file and reports their failures as errno
 * values, false or none. A caller opens the file, locks the descriptor with try_lock, and can then
 * use same_file to learn whether the path still names the file it locked, since another process
 * may have replaced it in between. Descriptors are plain integers, so whoever opened one must
 * close it.
 */
#include "api/session/lock_sys.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include <fmt/format.h>

#include "core/json/utf8.h"

namespace corvelin::lock_sys {

namespace {

// System calls read a path only up to its first NUL, so "a\0b" would otherwise act on the file
// "a".
bool holds_nul(const std::filesystem::path& path) { return path.native().find('\0') != std::string::npos; }

}  // namespace

Result<int, int> open(const std::filesystem::path& path, bool create) {
  const char* c = holds_nul(path) ? "" : path.c_str();
  // A link at the lock's name is not followed: the token must not be written into someone else's file.
  const int fd = create ? ::open(c, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600)
                        : ::open(c, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return unexpected(errno);
  return fd;
}

Result<void, int> try_lock(int fd, bool exclusive) {
  // With LOCK_NB a lock held elsewhere fails at once with EWOULDBLOCK instead of waiting.
  if (::flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) return unexpected(errno);
  return {};
}

bool same_file(int fd, const std::filesystem::path& path) {
  if (holds_nul(path)) return false;
  struct stat a {};
  struct stat b {};
  if (::fstat(fd, &a) != 0 || ::stat(path.c_str(), &b) != 0) return false;
  // Inode numbers are unique only within one filesystem, so the device must match too.
  return a.st_ino == b.st_ino && a.st_dev == b.st_dev;
}

std::optional<std::filesystem::path> path_of(int fd) {
  std::array<char, 4096> buffer{};
  const std::string link = fmt::format("/proc/self/fd/{}", fd);
  const ssize_t n = ::readlink(link.c_str(), buffer.data(), buffer.size() - 1);
  if (n <= 0) return std::nullopt;
  // readlink adds no terminating NUL; the count it returns is what bounds the text.
  const std::string_view text(buffer.data(), static_cast<std::size_t>(n));
  // Linux marks an unlinked file with this suffix, and pipes or sockets read like "pipe:[123]",
  // with no leading slash.
  if (text.ends_with(" (deleted)") || !text.starts_with('/')) return std::nullopt;
  return std::filesystem::path(std::string(text));
}

void unlink(const std::filesystem::path& path) {
  if (!holds_nul(path)) ::unlink(path.c_str());
}

void make_private(int fd) { ::fchmod(fd, 0600); }

void close(int fd) { ::close(fd); }

}  // namespace corvelin::lock_sys

namespace corvelin {

std::string errno_text(int error) {
  std::array<char, 256> buffer{};
  // The GNU form returns the text, which may or may not be in the buffer.
  const char* text = ::strerror_r(error, buffer.data(), buffer.size());
  return text ? std::string(text) : fmt::format("Unknown error {}", error);
}

std::string file_name(const std::filesystem::path& path) {
  const std::string name = path.filename().native();
  return utf8::is_valid(name) ? name : std::string();
}

}  // namespace corvelin
