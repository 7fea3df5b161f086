#include "core/files/file_descriptor.h"

#include <cerrno>
#include <string>

namespace corvelin {

std::error_code last_os_error() { return std::error_code(errno, std::generic_category()); }

Result<void, std::error_code> write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return unexpected(last_os_error());
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

bool has_nul_byte(const std::filesystem::path& path) { return path.native().find('\0') != std::string::npos; }

}  // namespace corvelin
