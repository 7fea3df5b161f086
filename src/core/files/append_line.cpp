#include "core/files/append_line.h"

#include <cerrno>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/files/file_descriptor.h"

namespace corvelin {

Result<void, std::error_code> append_line(const std::filesystem::path& path, std::string_view line, mode_t mode,
                                          LineSync sync) {
  if (has_nul_byte(path)) return unexpected(std::make_error_code(std::errc::invalid_argument));
  FileDescriptor fd(::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, mode));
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
  if (sync == LineSync::data && ::fdatasync(fd.get()) != 0) return unexpected(last_os_error());
  if (fd.close() != 0) return unexpected(last_os_error());
  return {};
}

}  // namespace corvelin
