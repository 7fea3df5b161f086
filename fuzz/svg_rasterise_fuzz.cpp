// Any bytes rasterised as an SVG drawing give a picture of at most the asked side or a refusal, never a crash or
// a hang: run with -timeout=1, as no input may take longer than a second. External references never load, as
// the drawing is parsed without a base file.

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "assets/files/platform/svg_rasteriser.h"
#include "scratch_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvelin;
  static const std::filesystem::path svg = scratch_folder("corvelin-svg-fuzz") / "drawing.svg";
  static const std::filesystem::path png = scratch_folder("corvelin-svg-fuzz") / "drawing.png";
  {
    std::ofstream out(svg, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  const auto size_drawn = SVGRasteriser::rasterise(svg, png, 64);
  if (size_drawn) {
    const auto [width, height] = *size_drawn;
    if (width < 1 || height < 1 || std::max(width, height) > 64) std::abort();
  }
  return 0;
}
