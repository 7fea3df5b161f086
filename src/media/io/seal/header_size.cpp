/*
 * Reads the 4-byte size field at the offset and compares it with a big-endian 1; a short read is
 * reported as an I/O error.
 */
#include "media/io/seal/header_size.h"

#include "core/files/file_descriptor.h"

namespace corvelin::av::seal {

Result<std::uint64_t, std::error_code> read_header_size(int fd, std::uint64_t offset) {
  std::uint8_t size[4];
  const std::size_t got = TRY(read_fully_at(fd, size, offset));
  if (got < 4) return unexpected(std::make_error_code(std::errc::io_error));
  return size[0] == 0 && size[1] == 0 && size[2] == 0 && size[3] == 1 ? 16u : 8u;
}

}  // namespace corvelin::av::seal
