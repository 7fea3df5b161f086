#pragma once
// The small pieces of POSIX file handling the file modules share: an owned descriptor, the last OS
// error as a value, writes and reads that finish, and the NUL-byte test paths need before they reach the OS.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>
#include <system_error>
#include <utility>

#include <unistd.h>

#include "core/result.h"

namespace corvelin {

// Owns one open descriptor and closes it when it goes.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  FileDescriptor& operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
      if (fd_ >= 0) ::close(fd_);
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Closes now, so that a failing close is seen.
  int close() { return ::close(std::exchange(fd_, -1)); }

 private:
  int fd_;
};

// errno as an error code.
std::error_code last_os_error();

// Writes every byte, going on after short writes and interruptions.
Result<void, std::error_code> write_all(int fd, std::string_view bytes);
// Sends every byte on a socket, going on after short sends and interruptions; a peer that went away is an
// error (EPIPE), never a SIGPIPE.
Result<void, std::error_code> send_all(int socket, std::string_view bytes);
// Writes every byte at `offset`, leaving the descriptor's position alone.
Result<void, std::error_code> write_all_at(int fd, std::span<const std::uint8_t> bytes, std::uint64_t offset);
// Reads from `offset` until `into` is full or the file ends, leaving the descriptor's position alone; the count
// read.
Result<std::size_t, std::error_code> read_fully_at(int fd, std::span<std::uint8_t> into, std::uint64_t offset);

// A path with a NUL byte would be cut short by the OS and name another file: callers refuse it.
bool has_nul_byte(const std::filesystem::path& path);

}  // namespace corvelin
