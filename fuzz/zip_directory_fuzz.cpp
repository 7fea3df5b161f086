// A ZIP's tail and central directory of any bytes list as entries or fail with one sentence; a listed entry's
// name always stays inside the folder and is never a symbolic link or a ZIP64 stand-in.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "media/graphics_cache/addon/archive.h"
#include "media/graphics_cache/addon/zip_directory.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvelin::graphics_cache::addon;
  auto listed = zip_entries_of(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.zip");
  if (!listed) return 0;
  for (const ZipEntry& entry : *listed) {
    if (!safe_relative(entry.name) || (entry.mode & 0xF000) == 0xA000) std::abort();
    if (entry.size == 0xFFFFFFFF || entry.packed_size == 0xFFFFFFFF || entry.header_offset == 0xFFFFFFFF) std::abort();
    if (entry.is_dir != entry.name.ends_with('/')) std::abort();
  }
  return 0;
}
