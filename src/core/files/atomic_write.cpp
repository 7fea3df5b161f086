#include "core/files/atomic_write.h"

#include <cerrno>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include "core/files/file_descriptor.h"
#include "core/files/path_lock.h"
#include "core/files/sync_to_disk.h"
#include "core/json/number_text.h"
#include "core/json/utf8.h"
#include "core/text/path_parts.h"

namespace corvelin {

namespace {

std::filesystem::path temporary_path(const std::filesystem::path& target, std::optional<std::string_view> fallback) {
  const std::string& text = target.native();
  const std::optional<std::string_view> last = last_component(text);
  std::string name;
  if (last && (!fallback || utf8::is_valid(*last)))
    name = utf8::lossy(*last);
  else if (fallback)
    name = *fallback;
  const std::string file = fmt::format(".{}.tmp-{}", name, ::getpid());
  if (!last) return target / file;
  // The folder is everything before the last name (trailing "/" and "." pieces dropped with it).
  const std::size_t name_start = static_cast<std::size_t>(last->data() - text.data());
  return std::filesystem::path(text.substr(0, name_start)) / file;
}

Result<void, std::error_code> write_through(std::string_view bytes, const std::filesystem::path& target,
                                            const std::filesystem::path& temporary, mode_t mode, bool exact_mode);

}  // namespace

std::filesystem::path atomic_temporary_path(const std::filesystem::path& target) {
  return temporary_path(target, std::nullopt);
}

std::filesystem::path atomic_temporary_path(const std::filesystem::path& target, std::string_view fallback) {
  return temporary_path(target, fallback);
}

Result<void, std::error_code> write_atomically(std::string_view bytes, const std::filesystem::path& target,
                                               mode_t mode) {
  return write_atomically(bytes, target, atomic_temporary_path(target), mode);
}

Result<void, std::error_code> write_atomically(std::string_view bytes, const std::filesystem::path& target,
                                               const std::filesystem::path& temporary, mode_t mode) {
  return write_through(bytes, target, temporary, mode, false);
}

Result<void, std::error_code> write_atomically_with_mode(std::string_view bytes, const std::filesystem::path& target,
                                                         const std::filesystem::path& temporary, mode_t mode) {
  return write_through(bytes, target, temporary, mode, true);
}

void remove_stale_temporaries(const std::filesystem::path& temporary) {
  const std::string name = temporary.filename().native();
  const std::size_t dash = name.rfind('-');
  if (dash == std::string::npos) return;
  const std::string_view prefix = std::string_view(name).substr(0, dash + 1);
  std::filesystem::path folder = temporary.parent_path();
  if (folder.empty()) folder = ".";
  std::error_code error;
  std::filesystem::directory_iterator it(folder, error);
  if (error) return;
  for (const std::filesystem::directory_iterator end; it != end; it.increment(error)) {
    if (error) return;
    const std::string entry = it->path().filename().native();
    if (!entry.starts_with(prefix)) continue;
    const std::optional<std::uint64_t> pid = parse_decimal_u64(std::string_view(entry).substr(prefix.size()), false);
    if (!pid || *pid == 0 || *pid > static_cast<std::uint64_t>(std::numeric_limits<pid_t>::max())) continue;
    if (static_cast<pid_t>(*pid) == ::getpid()) continue;
    // Only a process that no longer runs is sure not to be writing it (a live one may be mid-save).
    if (::kill(static_cast<pid_t>(*pid), 0) == 0 || errno != ESRCH) continue;
    ::unlink(it->path().c_str());
  }
}

namespace {

Result<void, std::error_code> write_through(std::string_view bytes, const std::filesystem::path& target,
                                            const std::filesystem::path& temporary, mode_t mode, bool exact_mode) {
  if (has_nul_byte(target) || has_nul_byte(temporary))
    return unexpected(std::make_error_code(std::errc::invalid_argument));
  PathLock lock(temporary);  // one writer at a time per temporary file
  // A stale temporary file is removed and made afresh rather than truncated in place: a link left at
  // that name (symbolic or hard) must not carry the bytes elsewhere, and a secret must not inherit the
  // old file's wider mode. The name holds our process id and the lock above, so nobody else uses it.
  ::unlink(temporary.c_str());
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) return unexpected(last_os_error());
  auto fail = [&](std::error_code error) -> Result<void, std::error_code> {
    ::unlink(temporary.c_str());
    return unexpected(error);
  };
  auto fail_open = [&](std::error_code error) {
    ::close(fd);
    return fail(error);
  };
  if (exact_mode && ::fchmod(fd, mode) != 0) return fail_open(last_os_error());
  if (auto written = write_all(fd, bytes); !written) return fail_open(written.error());
  if (::fsync(fd) != 0) return fail_open(last_os_error());
  if (::close(fd) != 0) return fail(last_os_error());
  if (::rename(temporary.c_str(), target.c_str()) != 0) return fail(last_os_error());
  sync_to_disk(temporary.parent_path());  // so the rename itself survives a crash
  return {};
}

}  // namespace

}  // namespace corvelin
