/*
 * Tells how long a box's header is from its first four bytes: a 32-bit size of 1 means a 64-bit
 * size follows the type, making 16 bytes instead of 8.
 */
#include "media/av/seal/header_size.h"

#include <unistd.h>

#include <cerrno>

#include "core/files/file_descriptor.h"

namespace corvelin::av::seal {

Result<std::uint64_t, std::error_code> read_header_size(int fd, std::uint64_t offset) {
  std::uint8_t size[4];
  std::size_t got = 0;
  while (got < 4) {
    const ssize_t n = ::pread(fd, size + got, 4 - got, static_cast<off_t>(offset + got));
    // An interrupted read is retried from the same place, as got has not moved; end of file before
    // four bytes counts as an I/O error.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return unexpected(last_os_error());
    if (n == 0) return unexpected(std::make_error_code(std::errc::io_error));
    got += static_cast<std::size_t>(n);
  }
  return size[0] == 0 && size[1] == 0 && size[2] == 0 && size[3] == 1 ? 16u : 8u;
}

}  // namespace corvelin::av::seal
