// Any bytes decoded as a still (PNG, JPEG, GIF, WebP, TIFF, HEIF) give a picture or none: never a crash, an
// exit from a library's error handler, or an allocation beyond the pixel limit.

#include <cstddef>
#include <cstdint>

#include "media/io/stills/still_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Small pictures only, so that a lying header can't take the fuzzer's memory.
  (void)corvelin::av::platform::decode_still_bytes({data, size}, std::uint64_t{1} << 22);
  return 0;
}
