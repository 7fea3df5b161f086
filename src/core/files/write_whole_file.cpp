/*
 * Replaces a file's content in place: opening cuts off the old bytes, so a failed write can leave
 * it short.
 */
#include "core/files/write_whole_file.h"

#include <fcntl.h>

#include "core/files/file_descriptor.h"
#include "core/files/package_modes.h"

namespace corvelin {

Result<void, std::error_code> write_whole_file(const std::filesystem::path& path, std::string_view bytes) {
  // c_str() would end at the NUL, and the open would truncate some other file.
  if (has_nul_byte(path)) return unexpected(std::make_error_code(std::errc::invalid_argument));
  FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY,
                           package_file_mode(path, 0644)));
  if (fd.get() < 0) return unexpected(last_os_error());
  if (Result<void, std::error_code> written = write_all(fd.get(), bytes); !written) return written;
  // Some write errors surface only at close.
  if (fd.close() != 0) return unexpected(last_os_error());
  return {};
}

}  // namespace corvelin
