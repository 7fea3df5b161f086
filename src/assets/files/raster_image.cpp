/*
 * Builds single-colour pictures and saves pictures to disk. Saving first checks that the buffer
 * fits the stated size, then removes the old file, then takes either the JPEG or the PNG path.
 * Both paths force alpha to 255 on a copy when it is to be ignored, so the caller's picture is
 * never changed.
 */
#include "assets/files/raster_image.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <system_error>

#include <fmt/format.h>

#include "core/files/atomic_write.h"
#include "core/files/project_folder.h"
#include "core/text/path_parts.h"
#include "media/analysis/thumbnails.h"
#include "media/io/png/png_writer.h"

namespace corvelin {

RasterImage RasterImage::filled(std::uint32_t width, std::uint32_t height, std::uint32_t colour) {
  RasterImage image;
  image.width = width;
  image.height = height;
  // Widening to size_t first keeps the product from being computed in 32 bits.
  image.pixels.resize(std::size_t{width} * height * 4);
  // For 0x292525 this gives 37, 37, 41, 255; the top byte of the colour is ignored.
  const std::uint8_t pixel[4] = {static_cast<std::uint8_t>(colour & 0xFF),
                                 static_cast<std::uint8_t>((colour >> 8) & 0xFF),
                                 static_cast<std::uint8_t>((colour >> 16) & 0xFF), 0xFF};
  for (std::size_t i = 0; i < image.pixels.size(); i += 4)
    for (std::size_t k = 0; k < 4; ++k) image.pixels[i + k] = pixel[k];
  return image;
}

Result<void, AssetError> ImageFiles::write(const RasterImage& image, const std::filesystem::path& path, bool opaque,
                                           double quality) {
  const std::string name = last_path_component(project_folder::path_string(path));
  const auto cannot_write = [&] { return unexpected(AssetError::normalise(fmt::format("can't write {}", name))); };
  // This check comes before the removal, so a malformed picture leaves an existing file alone. It
  // also guarantees whole four-byte pixels for the alpha loops below.
  if (image.width == 0 || image.height == 0 || image.pixels.size() != std::size_t{image.width} * image.height * 4)
    return cannot_write();
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
  if (opaque) {
    av::platform::thumbnails::Bitmap bitmap;
    bitmap.pixels = image.pixels;
    bitmap.width = image.width;
    bitmap.height = image.height;
    // An opaque picture's alpha bytes are ignored, so its colours are written as they stand.
    for (std::size_t i = 3; i < bitmap.pixels.size(); i += 4) bitmap.pixels[i] = 0xFF;
    // NaN and infinities fall back to 0.85, since clamping can't repair NaN; 1.7 becomes 1 and is
    // passed on as 100.
    const double q = std::isfinite(quality) ? std::clamp(quality, 0.0, 1.0) : 0.85;
    if (!av::platform::thumbnails::write_jpeg(bitmap, path, static_cast<int>(std::lround(q * 100))))
      return cannot_write();
    return {};
  }
  // Stays empty when the picture has alpha, as its own pixels are then encoded directly.
  std::vector<std::uint8_t> opaque_copy;
  if (!image.has_alpha) {
    opaque_copy = image.pixels;
    for (std::size_t i = 3; i < opaque_copy.size(); i += 4) opaque_copy[i] = 0xFF;
  }
  const auto png = png::premultiplied_png(image.width, image.height, image.has_alpha ? image.pixels : opaque_copy);
  if (!png) return cannot_write();
  // Only a view of the encoded bytes, so `png` must outlive the write.
  const std::string_view bytes(reinterpret_cast<const char*>(png->data()), png->size());
  if (!write_atomically(bytes, path)) return unexpected(AssetError::normalise(fmt::format("can't finish {}", name)));
  return {};
}

}  // namespace corvelin
