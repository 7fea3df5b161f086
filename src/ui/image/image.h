#pragma once
// Pictures the toolkit draws: decoded pixels in memory, shared by handle. A view that makes pictures
// of its own (previews, posters) hands them over as shared images; pictures in files come through the
// image cache (ui/image/image_cache.h).

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/result.h"

namespace corvelin::ui {

class Image {
 public:
  // Larger pictures are refused: no texture or screen needs them, and they would take gigabytes.
  static constexpr int kMaxSide = 16'384;

  // Premultiplied 0xAARRGGBB words, row after row. Fails when a side is outside 1..kMaxSide or the
  // pixels do not fill the picture.
  static Result<std::shared_ptr<const Image>, std::string> from_pixels(int width, int height,
                                                                       std::vector<std::uint32_t> pixels);

  int width() const { return width_; }
  int height() const { return height_; }
  const std::uint32_t* row(int y) const { return pixels_.data() + static_cast<std::ptrdiff_t>(y) * width_; }
  const std::vector<std::uint32_t>& pixels() const { return pixels_; }
  // Tells pictures apart for the whole process, also once one has been freed.
  std::uint64_t id() const { return id_; }

 private:
  Image(int width, int height, std::vector<std::uint32_t> pixels);

  int width_;
  int height_;
  std::vector<std::uint32_t> pixels_;
  std::uint64_t id_;
};

using SharedImage = std::shared_ptr<const Image>;

// Decodes a picture in any format Qt reads (PNG, JPEG, WebP, GIF's first frame...). Pictures whose
// header gives a side over Image::kMaxSide fail with "failed to allocate" before anything is decoded;
// truncated or corrupt data fail with the reader's reason.
Result<SharedImage, std::string> decode_image(std::span<const unsigned char> bytes);
Result<SharedImage, std::string> decode_image_file(const std::string& path);

}  // namespace corvelin::ui
