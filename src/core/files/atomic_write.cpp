#include "core/files/atomic_write.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include "core/files/file_descriptor.h"
#include "core/files/held_temporary.h"
#include "core/files/package_modes.h"
#include "core/files/path_lock.h"
#include "core/files/set_aside.h"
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

namespace {

constexpr std::string_view kTemporaryMark = ".tmp-";

// Only a process that no longer runs is sure not to be writing it (a live one may be mid-save).
bool written_by_a_gone_process(std::string_view digits) {
  const std::optional<std::uint64_t> pid = parse_decimal_u64(digits, false);
  if (!pid || *pid == 0 || *pid > static_cast<std::uint64_t>(std::numeric_limits<pid_t>::max())) return false;
  if (static_cast<pid_t>(*pid) == ::getpid()) return false;
  return ::kill(static_cast<pid_t>(*pid), 0) != 0 && errno == ESRCH;
}

// The process id in a temporary's name.
std::optional<std::string_view> temporary_pid_text(std::string_view name) {
  const std::optional<TemporaryName> parts = temporary_name_parts(name);
  if (!parts) return std::nullopt;
  return parts->pid;
}

// Which leftovers a sweep removes: files and links always; folders only where a folder is known to be a
// temporary (a publish of a folder), never in a general sweep, where a folder of that name is nobody's.
enum class Leftovers { files, files_and_folders };

template <class Accept>
void remove_gone_temporaries(std::filesystem::path folder, const Accept& pid_text_of,
                             Leftovers leftovers = Leftovers::files) {
  if (folder.empty()) folder = ".";
  std::error_code error;
  std::filesystem::directory_iterator it(folder, error);
  if (error) return;
  for (const std::filesystem::directory_iterator end; it != end; it.increment(error)) {
    if (error) return;
    const std::string entry = it->path().filename().native();
    const std::optional<std::string_view> digits = pid_text_of(std::string_view(entry));
    if (!digits || !written_by_a_gone_process(*digits)) continue;
    struct stat info {};
    if (::lstat(it->path().c_str(), &info) != 0) continue;
    if (S_ISREG(info.st_mode) || S_ISLNK(info.st_mode)) {
      // A writer whose process id means nothing here (one in a process-id namespace of its own) still holds
      // its file's lock.
      remove_unless_held(it->path());
    } else if (S_ISDIR(info.st_mode) && leftovers == Leftovers::files_and_folders) {
      std::error_code ignored;
      std::filesystem::remove_all(it->path(), ignored);
    }
  }
}

// The sweep of remove_stale_temporaries: the entries named like `temporary` with another process's id.
void remove_stale_like(const std::filesystem::path& temporary, Leftovers leftovers) {
  const std::string name = temporary.filename().native();
  const std::size_t dash = name.rfind('-');
  if (dash == std::string::npos) return;
  const std::string prefix = name.substr(0, dash + 1);
  remove_gone_temporaries(
      temporary.parent_path(),
      [&](std::string_view entry) -> std::optional<std::string_view> {
        if (!entry.starts_with(prefix)) return std::nullopt;
        return entry.substr(prefix.size());
      },
      leftovers);
}

}  // namespace

void remove_stale_temporaries(const std::filesystem::path& temporary) {
  remove_stale_like(temporary, Leftovers::files);
}

void remove_stale_temporaries_in(const std::filesystem::path& folder) {
  remove_gone_temporaries(folder, temporary_pid_text);
  remove_unheld_temporaries_in(folder);
}

std::optional<TemporaryName> temporary_name_parts(std::string_view file_name) {
  if (!file_name.starts_with('.')) return std::nullopt;
  const std::size_t mark = file_name.rfind(kTemporaryMark);
  if (mark == std::string_view::npos || mark == 0) return std::nullopt;
  TemporaryName parts{file_name.substr(1, mark - 1), file_name.substr(mark + kTemporaryMark.size()), {}};
  if (const std::size_t dot = parts.pid.find('.'); dot != std::string_view::npos) {
    parts.extension = parts.pid.substr(dot + 1);
    if (!is_kept_extension(parts.extension)) return std::nullopt;
    parts.pid = parts.pid.substr(0, dot);
  }
  return parts;
}

StreamedWrite::StreamedWrite(std::filesystem::path target)
    : target_(std::move(target)), turn_(target_), temporary_(target_) {
  remove_unheld_temporaries_in(parent_or_dot(target_));
}

StreamedWrite::~StreamedWrite() {
  if (!committed_ && !has_nul_byte(temporary())) ::unlink(temporary().c_str());
}

Result<void, std::error_code> StreamedWrite::commit() {
  const std::filesystem::path& temporary = this->temporary();
  if (has_nul_byte(target_) || has_nul_byte(temporary))
    return unexpected(std::make_error_code(std::errc::invalid_argument));
  {
    // Bytes written through another descriptor reach the disk with this one's flush.
    FileDescriptor fd(::open(temporary.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY));
    if (fd.get() < 0) return unexpected(last_os_error());
    while (::fsync(fd.get()) != 0)
      if (errno != EINTR) return unexpected(last_os_error());
  }
  restrict_to_package(temporary);  // the producer chose its bits
  if (::rename(temporary.c_str(), target_.c_str()) != 0) return unexpected(last_os_error());
  committed_ = true;
  sync_to_disk(temporary.parent_path());  // so the rename itself survives a crash
  return {};
}

namespace {

// Whatever stands at `path` (a file, a link, a folder and all it holds) removed, failures ignored.
void remove_entry(const std::filesystem::path& path) {
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
}

// Flushes a regular file's bytes, reporting a failure; a folder or anything else is flushed best-effort.
Result<void, std::error_code> flush_entry(const std::filesystem::path& path) {
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK));
  if (fd.get() < 0) return unexpected(last_os_error());
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return unexpected(last_os_error());
  while (::fsync(fd.get()) != 0) {
    if (errno == EINTR) continue;
    // Some file systems cannot flush a folder; its entries still reach the disk with the folder above.
    if (!S_ISREG(info.st_mode)) break;
    return unexpected(last_os_error());
  }
  return {};
}

// A folder's files and folders flushed before the folder itself, links not followed.
Result<void, std::error_code> flush_tree(const std::filesystem::path& root) {
  std::error_code error;
  if (std::filesystem::symlink_status(root, error).type() == std::filesystem::file_type::directory) {
    std::filesystem::recursive_directory_iterator it(root, error);
    if (error) return unexpected(error);
    for (const std::filesystem::recursive_directory_iterator end; it != end; it.increment(error)) {
      if (error) return unexpected(error);
      const std::filesystem::file_type type = it->symlink_status(error).type();
      if (error) return unexpected(error);
      if (type == std::filesystem::file_type::regular || type == std::filesystem::file_type::directory)
        TRY(flush_entry(it->path()));
    }
    if (error) return unexpected(error);
  }
  return flush_entry(root);
}

}  // namespace

NoReplacePublish::NoReplacePublish(std::filesystem::path target)
    : target_(std::move(target)), temporary_(atomic_temporary_path(target_)), turn_(target_) {
  remove_stale_like(temporary_, Leftovers::files_and_folders);
  // Ours alone while the turn lasts: whatever an earlier publish of this process left there goes.
  if (!has_nul_byte(temporary_)) remove_entry(temporary_);
}

NoReplacePublish::~NoReplacePublish() {
  if (!published_ && !has_nul_byte(temporary_)) remove_entry(temporary_);
}

Result<void, std::error_code> NoReplacePublish::publish() {
  if (has_nul_byte(target_) || has_nul_byte(temporary_))
    return unexpected(std::make_error_code(std::errc::invalid_argument));
  auto fail = [&](std::error_code error) -> Result<void, std::error_code> {
    remove_entry(temporary_);
    return unexpected(error);
  };
  restrict_to_package(temporary_);  // the caller made it, with bits of its own choosing
  if (auto flushed = flush_tree(temporary_); !flushed) return fail(flushed.error());
  if (auto moved = rename_without_replacing(temporary_, target_); !moved) return fail(moved.error());
  published_ = true;
  sync_to_disk(temporary_.parent_path());  // so the rename itself survives a crash
  return {};
}

Result<void, std::error_code> publish_new_file(std::string_view bytes, const std::filesystem::path& target,
                                               mode_t mode) {
  if (has_nul_byte(target)) return unexpected(std::make_error_code(std::errc::invalid_argument));
  NoReplacePublish publish(target);
  {
    FileDescriptor fd(::open(publish.temporary().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                             package_file_mode(target, mode)));
    if (fd.get() < 0) return unexpected(last_os_error());
    TRY(write_all(fd.get(), bytes));
  }
  return publish.publish();
}

Result<void, std::error_code> publish_without_replacing(const std::filesystem::path& from,
                                                        const std::filesystem::path& target) {
  if (has_nul_byte(from) || has_nul_byte(target)) return unexpected(std::make_error_code(std::errc::invalid_argument));
  restrict_to_package(from, target);
  TRY(flush_entry(from));
  TRY(rename_without_replacing(from, target));
  sync_to_disk(target.parent_path());
  return {};
}

bool already_exists(const std::error_code& error) { return error == std::errc::file_exists; }

namespace {

Result<void, std::error_code> write_through(std::string_view bytes, const std::filesystem::path& target,
                                            const std::filesystem::path& temporary, mode_t mode, bool exact_mode) {
  if (has_nul_byte(target) || has_nul_byte(temporary))
    return unexpected(std::make_error_code(std::errc::invalid_argument));
  mode = package_file_mode(target, mode);
  PathLock lock(temporary);  // one writer at a time per temporary file
  // A stale temporary file is removed and made afresh rather than truncated in place: a link left at
  // that name (symbolic or hard) must not carry the bytes elsewhere, and a secret must not inherit the
  // old file's wider mode. The name holds our process id and the lock above, so nobody in this process-id
  // namespace uses it; one held by a writer of another namespace stays, and its name is then refused.
  // The new file is locked (flock) until it has its name, so no sweep of another process takes it meanwhile.
  int fd = -1;
  for (int attempt = 0; attempt < 3 && fd < 0; ++attempt) {
    remove_unless_held(temporary);
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) return unexpected(last_os_error());
    if (!hold_new_file(fd, temporary)) {
      ::close(fd);
      fd = -1;
    }
  }
  if (fd < 0) return unexpected(std::make_error_code(std::errc::resource_unavailable_try_again));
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
  // Renamed while still open and locked; the bytes are on the disk since the flush, so closing after can't
  // lose them.
  if (::rename(temporary.c_str(), target.c_str()) != 0) return fail_open(last_os_error());
  ::close(fd);
  sync_to_disk(temporary.parent_path());  // so the rename itself survives a crash
  return {};
}

}  // namespace

}  // namespace corvelin
