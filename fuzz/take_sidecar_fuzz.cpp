// Any bytes read as a take sidecar give a sidecar or none, never a crash.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "media/io/probe/take_pairing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)corvelin::av::take_pairing::parse_sidecar(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
