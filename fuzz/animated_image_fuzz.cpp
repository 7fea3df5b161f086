// Any bytes read as an animated GIF, WebP or PNG (the first byte picks which; the container's signature is put
// in front of the rest) give frames or a refusal: never a crash, a read past the bytes, or an allocation beyond
// the animation limits. The first frames are decoded when the canvas is small.

#include <cstddef>
#include <cstdint>
#include <string>

#include "assets/normalise/animated_image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::string bytes;
  switch (data[0] % 3) {
    case 0: bytes = "GIF89a" + rest; break;
    case 1: {
      // RIFF with the size field from the input, then WEBP.
      bytes = "RIFF" + rest.substr(0, 4) + "WEBP" + (rest.size() > 4 ? rest.substr(4) : std::string());
      break;
    }
    default: bytes = std::string("\x89PNG\r\n\x1a\n", 8) + rest; break;
  }
  const auto image = corvelin::AnimatedImage::read(std::move(bytes), "fuzz");
  if (!image) return 0;
  // Small canvases only, so one frame stays well inside the fuzzer's memory.
  if (std::uint64_t{image->width()} * image->height() > (std::uint64_t{1} << 22)) return 0;
  std::size_t seen = 0;
  image->frames([&](std::size_t, const std::optional<corvelin::RgbaView>& frame) {
    if (frame && frame->pixels.size() != std::size_t{image->width()} * image->height() * 4) __builtin_trap();
    return ++seen < 4;
  });
  return 0;
}
