// Any bytes read as an encoder's access unit (H.264 or HEVC) or as the parameter sets of a configuration record
// give a sample, a record or none, never a crash or a read outside the bytes.

#include <cstddef>
#include <cstdint>
#include <span>

#include "media/io/codecs/bitstream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace bitstream = corvelin::av::bitstream;
  const std::span<const std::uint8_t> bytes(data, size);
  const auto unit = bitstream::access_unit(size > 0 && (data[0] & 1), bytes);
  (void)bitstream::access_unit(!(size > 0 && (data[0] & 1)), bytes);
  // The first three parameter sets found, or thirds of the input.
  std::span<const std::uint8_t> parts[3];
  for (std::size_t i = 0; i < 3; ++i)
    parts[i] = i < unit.parameter_sets.size() ? std::span<const std::uint8_t>(unit.parameter_sets[i])
                                              : bytes.subspan(size * i / 3, size / 3);
  (void)bitstream::avcc(parts[0], parts[1]);
  (void)bitstream::hvcc(parts[0], parts[1], parts[2]);
  (void)bitstream::hvcc(parts[2], parts[0], parts[1]);
  return 0;
}
