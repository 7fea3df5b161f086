// Any bytes as a WAV, CAF or AIFF file give facts, "not readable" or another format, never a crash or an
// unbounded allocation; the facts found are then read frame by frame.

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "media/av/audio/files/pcm_container.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvelin::av::audio;
  const int fd = ::memfd_create("sound_container_fuzz", MFD_CLOEXEC);
  if (fd < 0) return 0;
  std::size_t written = 0;
  while (written < size) {
    const ssize_t n = ::write(fd, data + written, size - written);
    if (n <= 0) break;
    written += static_cast<std::size_t>(n);
  }
  if (written == size) {
    const auto container = read_container("/proc/self/fd/" + std::to_string(fd));
    if (container) {
      if (const auto* facts = std::get_if<PcmFacts>(&*container)) {
        std::vector<float> samples;
        (void)read_frames(fd, *facts, 0, 8192, samples);
        (void)read_frames(fd, *facts, facts->frames / 2, 8192, samples);
      }
    }
  }
  ::close(fd);
  return 0;
}
