#include "core/files/read_whole_file.h"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/files/file_descriptor.h"

namespace corvelin {

Result<std::string, std::error_code> read_whole_file(const std::filesystem::path& path) {
  return read_file_up_to(path, std::string().max_size());
}

Result<std::string, std::error_code> read_file_up_to(const std::filesystem::path& path, std::size_t limit) {
  // O_NONBLOCK keeps the open of a pipe without writer from waiting; it means nothing for files.
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (fd.get() < 0) return unexpected(last_os_error());
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return unexpected(last_os_error());
  if (S_ISDIR(st.st_mode)) return unexpected(std::make_error_code(std::errc::is_a_directory));
  if (!S_ISREG(st.st_mode)) return unexpected(std::make_error_code(std::errc::invalid_argument));

  std::string bytes;
  if (st.st_size > 0) bytes.reserve(std::min(static_cast<std::size_t>(st.st_size), limit));
  char buffer[64 * 1024];
  while (bytes.size() < limit) {
    const ssize_t n = ::read(fd.get(), buffer, std::min(sizeof buffer, limit - bytes.size()));
    if (n < 0) {
      if (errno == EINTR) continue;
      return unexpected(last_os_error());
    }
    if (n == 0) return bytes;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  return bytes;
}

}  // namespace corvelin
