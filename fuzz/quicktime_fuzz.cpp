// Any bytes give a movie or a read error, never a crash or an unbounded allocation (run under libFuzzer's
// RSS limit). The bytes go to the parse of a movie box body and, as a whole file, to the reader.

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "media/av/quicktime/movie.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using corvelin::av::quicktime::Movie;
  (void)Movie::parse({data, size});

  const int fd = ::memfd_create("quicktime_fuzz", MFD_CLOEXEC);
  if (fd < 0) return 0;
  std::size_t written = 0;
  while (written < size) {
    const ssize_t n = ::write(fd, data + written, size - written);
    if (n <= 0) break;
    written += static_cast<std::size_t>(n);
  }
  if (written == size) {
    if (auto movie = Movie::read("/proc/self/fd/" + std::to_string(fd))) (void)movie->duration_seconds();
  }
  ::close(fd);
  return 0;
}
