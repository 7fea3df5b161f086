#include "record/take/disk_reserve.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <system_error>
#include <vector>

#include "core/files/package_modes.h"

namespace corvelin::record {

namespace {

constexpr std::uint64_t kPiece = 1'048'576;

bool write_zeros(int fd, std::uint64_t bytes) {
  const std::vector<char> zeros(static_cast<std::size_t>(std::min(bytes, kPiece)), 0);
  std::uint64_t done = 0;
  while (done < bytes) {
    const auto piece = static_cast<std::size_t>(std::min<std::uint64_t>(bytes - done, kPiece));
    const ssize_t n = ::write(fd, zeros.data(), piece);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::uint64_t>(n);
  }
  return true;
}

}  // namespace

std::optional<std::filesystem::path> make_disk_reserve(const std::filesystem::path& package, std::uint64_t bytes) {
  if (bytes == 0) return std::nullopt;
  const auto path = package / (".disk-reserve.tmp-" + std::to_string(::getpid()));
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, package_file_mode(path, 0666));
  if (fd < 0) return std::nullopt;
  // Allocation holds the blocks without writing them; a file system that cannot allocate gets real zeros.
  bool made = false;
  const int allocated = ::posix_fallocate(fd, 0, static_cast<off_t>(bytes));
  if (allocated == 0) {
    made = true;
  } else if (allocated == EOPNOTSUPP || allocated == EINVAL) {
    made = write_zeros(fd, bytes);
  }
  if (made) (void)::fsync(fd);
  ::close(fd);
  if (!made) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    return std::nullopt;
  }
  return path;
}

void drop_disk_reserve(std::optional<std::filesystem::path>& reserve) {
  if (!reserve) return;
  std::error_code ignored;
  std::filesystem::remove(*reserve, ignored);
  reserve.reset();
}

}  // namespace corvelin::record
