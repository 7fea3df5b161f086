// Any bytes probed as a picture file (its header read, an animated PNG's chunk heads walked to its count, a GIF's
// pictures counted) give its facts or none: never a crash, a hang or a read beyond what the file holds.

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "assets/files/platform/media_probe.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const int fd = ::memfd_create("picture", MFD_CLOEXEC);
  if (fd < 0) return 0;
  std::size_t written = 0;
  while (written < size) {
    const ssize_t n = ::write(fd, data + written, size - written);
    if (n <= 0) break;
    written += static_cast<std::size_t>(n);
  }
  (void)corvelin::media_probe::platform::image("/proc/self/fd/" + std::to_string(fd));
  ::close(fd);
  return 0;
}
