#include "core/files/append_line.h"

#include <cerrno>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/files/file_descriptor.h"
#include "core/files/package_modes.h"
#include "core/files/sync_to_disk.h"

namespace corvelin {

Result<void, std::error_code> append_line(const std::filesystem::path& path, std::string_view line, mode_t mode,
                                          LineSync sync) {
  if (has_nul_byte(path)) return unexpected(std::make_error_code(std::errc::invalid_argument));
  // A link at the name is refused: a folder prepared by someone else must not make us append elsewhere.
  constexpr int flags = O_RDWR | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW;
  FileDescriptor fd(::open(path.c_str(), flags));
  bool created = false;
  if (fd.get() < 0 && errno == ENOENT) {
    fd = FileDescriptor(::open(path.c_str(), flags | O_CREAT | O_EXCL, package_file_mode(path, mode)));
    created = fd.get() >= 0;
    // Lost the race to another writer creating it: open what it made.
    if (fd.get() < 0 && errno == EEXIST) fd = FileDescriptor(::open(path.c_str(), flags));
  }
  if (fd.get() < 0) return unexpected(last_os_error());
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return unexpected(last_os_error());
  if (!S_ISREG(info.st_mode)) return unexpected(std::make_error_code(std::errc::invalid_argument));

  std::string bytes;
  if (info.st_size > 0) {
    char last = '\n';
    ssize_t n;
    do {
      n = ::pread(fd.get(), &last, 1, info.st_size - 1);
    } while (n < 0 && errno == EINTR);
    if (n < 0) return unexpected(last_os_error());
    if (n == 1 && last != '\n') bytes.push_back('\n');
  }
  bytes.append(line);
  TRY(write_all(fd.get(), bytes));
  const bool flush = sync == LineSync::data || (sync == LineSync::new_file && created);
  if (flush && ::fdatasync(fd.get()) != 0) return unexpected(last_os_error());
  if (fd.close() != 0) return unexpected(last_os_error());
  // A new file's name lives in its folder: flushed too, or a crash could lose the file with its lines.
  if (created && flush) sync_to_disk(path.parent_path());
  return {};
}

}  // namespace corvelin
