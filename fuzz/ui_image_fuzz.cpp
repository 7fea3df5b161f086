// Any bytes give a picture or an error, never a crash: a picture has sides within the limit and as many
// pixels as they need.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "ui/image/image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto decoded = corvelin::ui::decode_image(std::span<const unsigned char>(data, size));
  if (!decoded) return 0;
  const auto& image = **decoded;
  if (image.width() < 1 || image.height() < 1 || image.width() > corvelin::ui::Image::kMaxSide ||
      image.height() > corvelin::ui::Image::kMaxSide) {
    std::abort();
  }
  if (image.pixels().size() != static_cast<std::size_t>(image.width()) * static_cast<std::size_t>(image.height())) {
    std::abort();
  }
  return 0;
}
