#include "record/take/disk_reserve.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <system_error>
#include <vector>

#include "core/files/held_temporary.h"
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

// A fresh file at `path`, held. A file already there is a killed take's unless a live one holds it.
std::optional<FileDescriptor> held_new_file(const std::filesystem::path& path) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, package_file_mode(path, 0666)));
    if (fd.get() >= 0) {
      if (hold_new_file(fd.get(), path)) return fd;
      continue;  // a sweep took it between its creation and the lock
    }
    if (errno != EEXIST || !remove_unless_held(path)) return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

std::optional<DiskReserve> make_disk_reserve(const std::filesystem::path& package, std::uint64_t bytes) {
  if (bytes == 0) return std::nullopt;
  auto path = package / (".disk-reserve.tmp-" + std::to_string(::getpid()));
  std::optional<FileDescriptor> fd = held_new_file(path);
  if (!fd) return std::nullopt;
  // Allocation holds the blocks without writing them; a file system that cannot allocate gets real zeros.
  bool made = false;
  const int allocated = ::posix_fallocate(fd->get(), 0, static_cast<off_t>(bytes));
  if (allocated == 0) {
    made = true;
  } else if (allocated == EOPNOTSUPP || allocated == EINVAL) {
    made = write_zeros(fd->get(), bytes);
  }
  if (made) (void)::fsync(fd->get());
  if (!made) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    return std::nullopt;
  }
  return DiskReserve{std::move(path), std::move(*fd)};
}

void drop_disk_reserve(std::optional<DiskReserve>& reserve) {
  if (!reserve) return;
  std::error_code ignored;
  std::filesystem::remove(reserve->path, ignored);
  reserve.reset();
}

}  // namespace corvelin::record
