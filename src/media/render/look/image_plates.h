#pragma once
// Picture backdrops made once: scaled to cover a canvas, blurred, converted and read back to a bitmap, so that
// a frame only reads one texture. At most four are kept, the oldest inserted going first.

#include <cstddef>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/geometry/rect.h"
#include "core/result.h"
#include "media/image/image.h"
#include "media/image/readback.h"

namespace corvelin {

class ImagePlates {
 public:
  static constexpr std::size_t kMostPlates = 4;

  using Loader = std::function<std::optional<image::Image>(const std::filesystem::path&)>;
  // Reads an image back as 8-bit RGBA over a rectangle; none when drawing it failed.
  using Reader = std::function<std::optional<image::Bitmap>(const image::Image&, const Rect&)>;

  // Empty functions: the shared still cache and the shared image context.
  explicit ImagePlates(Loader load = {}, Reader read = {});
  static ImagePlates& shared();

  // The picture covering `rect`, blurred by `blur` (a fraction of the rect's shorter side over 20); none when the
  // picture cannot be read or drawn.
  std::optional<image::Image> plate(const std::filesystem::path& path, const Rect& rect, double blur);

  // "{path}/{blur}/{width}x{height}".
  static std::string key(const std::filesystem::path& path, const Rect& rect, double blur);
  // The cached keys, oldest first.
  std::vector<std::string> keys() const;

 private:
  std::optional<image::Image> made(const std::filesystem::path& path, const Rect& rect, double blur) const;

  Loader load_;
  Reader read_;
  mutable std::mutex mutex_;
  std::map<std::string, image::Image> plates_;
  std::deque<std::string> order_;
};

}  // namespace corvelin
