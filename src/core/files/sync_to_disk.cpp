/*
 * Opens the path read-only, which works for folders as well as files, and fsyncs that descriptor.
 */
#include "core/files/sync_to_disk.h"

#include <fcntl.h>
#include <unistd.h>

namespace corvelin {

void sync_to_disk(const std::filesystem::path& path) {
  const int fd = ::open(path.empty() ? "." : path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace corvelin
