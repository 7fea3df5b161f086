/*
 * Repeats write, send, pwrite or pread until the whole buffer is done, since one call may handle
 * fewer bytes than asked. An interrupted call is tried again; another failure ends the loop with
 * errno as the error, and the number of bytes already handled is not reported. An empty buffer
 * succeeds without a system call.
 */
#include "core/files/file_descriptor.h"

#include <sys/socket.h>

#include <cerrno>
#include <string>

namespace corvelin {

// Call it before anything else that may change errno.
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

Result<void, std::error_code> send_all(int socket, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return unexpected(last_os_error());
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

Result<void, std::error_code> write_all_at(int fd, std::span<const std::uint8_t> bytes, std::uint64_t offset) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    // After a short write of 3 bytes at offset 10, the next call starts at 13.
    const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return unexpected(last_os_error());
    }
    done += static_cast<std::size_t>(n);
  }
  return {};
}

Result<std::size_t, std::error_code> read_fully_at(int fd, std::span<std::uint8_t> into, std::uint64_t offset) {
  std::size_t done = 0;
  while (done < into.size()) {
    const ssize_t n = ::pread(fd, into.data() + done, into.size() - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return unexpected(last_os_error());
    }
    // pread gives 0 at the end of the file; without the break the loop would not end.
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

bool has_nul_byte(const std::filesystem::path& path) { return path.native().find('\0') != std::string::npos; }

}  // namespace corvelin
