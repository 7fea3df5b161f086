// Any bytes read as a look file give a table or one of the refusals, never a crash or a table of the wrong size;
// a table read is previewed.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "assets/files/cube_lut.h"
#include "scratch_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvelin;
  static const std::filesystem::path path = scratch_folder("corvelin-cube-fuzz") / "look.cube";
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  const auto look = looks::CubeLUT::read(path);
  if (look) {
    const std::size_t n = look->size;
    if (n < looks::CubeLUT::kSmallest || n > looks::CubeLUT::kLargest || look->entries.size() != n * n * n * 4)
      std::abort();
    const RasterImage preview = looks::CubeLUT::preview(*look, 16, 8);
    if (preview.pixels.size() != std::size_t{16} * 8 * 4) std::abort();
  } else if (look.error().to_string().empty()) {
    std::abort();
  }
  return 0;
}
