// Any bytes as a float WAV file for the reading microphone: samples or one of the reader's messages, never a read
// past the bytes or a sample list longer than the bytes allow.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "record/sound/wav.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto sound = corvelin::record::sound::wav::parse(std::span(data, size), "fuzz.wav");
  if (sound && sound->samples.size() * 4 > size) std::abort();
  return 0;
}
