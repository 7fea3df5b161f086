// Any bytes read as a still's header (PNG, JPEG, GIF, WebP, TIFF) or as an EXIF block give facts or none,
// never a crash, a loop or a read outside the bytes.

#include <cstddef>
#include <cstdint>

#include "media/io/stills/exif.h"
#include "media/io/stills/still.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)corvelin::av::platform::still_facts({data, size});
  (void)corvelin::av::exif::read_tiff({data, size});
  return 0;
}
