// Any bytes read as a pointer event log or a pointer artwork log give the usable lines' entries, sorted,
// never a crash. Picture names resolve below a folder that does not exist.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "media/render/pointer/pointer_log.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  (void)corvelin::pointer_log_reader::events(bytes);
  (void)corvelin::pointer_log_reader::artworks(bytes, "/nonexistent-pointer-log-folder");
  return 0;
}
