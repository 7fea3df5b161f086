// Any text read as a .cube table gives a table or one of the refusals, never a crash; a table is applied to a
// picture without drawing it.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/colour/rgba.h"
#include "media/render/colour/cube_lut.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto lut = corvelin::CubeLUT::parse(text);
  if (lut.has_value()) {
    const auto picture = corvelin::image::Image::color(corvelin::RGBA{0.5, 0.5, 0.5, 1}).cropped({0, 0, 2, 2});
    (void)corvelin::CubeLUT::apply(*lut, picture);
  } else {
    (void)lut.error().message();
  }
  return 0;
}
