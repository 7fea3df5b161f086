// Any bytes as a WAV, CAF or AIFF file give facts, "not readable" or another format, never a crash or an
// unbounded allocation; the facts found are then read frame by frame.

#include <cstddef>
#include <cstdint>
#include <variant>
#include <vector>

#include "media/io/sound/pcm_container.h"
#include "memory_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvelin::av::audio;
  const MemoryFile file(data, size);
  if (!file.complete()) return 0;
  const auto container = read_container(file.path());
  if (!container) return 0;
  if (const auto* facts = std::get_if<PcmFacts>(&*container)) {
    std::vector<float> samples;
    (void)read_frames(file.fd(), *facts, 0, 8192, samples);
    (void)read_frames(file.fd(), *facts, facts->frames / 2, 8192, samples);
  }
  return 0;
}
