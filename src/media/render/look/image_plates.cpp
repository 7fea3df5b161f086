/*
 * Turns a picture file into a finished backdrop image and remembers it by path, blur and rect
 * size. plate() looks in the map, calls made() on a miss and stores only what succeeded, so a
 * failure is tried again on the next call. The mutex guards the map and the insertion order, which
 * change together.
 */
#include "media/render/look/image_plates.h"

#include <algorithm>
#include <cmath>

#include "core/files/project_folder.h"
#include "core/json/number_text.h"
#include "media/image/context.h"
#include "media/image/geometry.h"
#include "media/render/decode/idle_trim.h"
#include "media/render/decode/still_images.h"

namespace corvelin {

using image::Image;

// The shared cache and context are fetched inside the lambdas, at each call, so constructing an
// ImagePlates doesn't touch them.
ImagePlates::ImagePlates(Loader load, Reader read) : load_(std::move(load)), read_(std::move(read)) {
  if (!load_) load_ = [](const std::filesystem::path& path) { return StillImages::shared().image(path); };
  if (!read_) {
    read_ = [](const Image& image, const Rect& rect) -> std::optional<image::Bitmap> {
      auto bitmap = idle_trim::shared_context().render_rgba8(image, rect);
      if (!bitmap.has_value()) return std::nullopt;
      return std::move(*bitmap);
    };
  }
}

ImagePlates& ImagePlates::shared() {
  static ImagePlates plates;
  return plates;
}

std::string ImagePlates::key(const std::filesystem::path& path, const Rect& rect, double blur) {
  return project_folder::path_text(path) + "/" + display_double_text(blur) + "/" + display_double_text(rect.width) +
         "x" + display_double_text(rect.height);
}

std::vector<std::string> ImagePlates::keys() const {
  const std::lock_guard lock(mutex_);
  return {order_.begin(), order_.end()};
}

std::optional<Image> ImagePlates::plate(const std::filesystem::path& path, const Rect& rect, double blur) {
  const std::string k = key(path, rect, blur);
  {
    const std::lock_guard lock(mutex_);
    if (const auto found = plates_.find(k); found != plates_.end()) return found->second;
  }
  // Loading and drawing run without the lock, so a slow picture doesn't hold up callers asking for
  // another.
  std::optional<Image> plate = made(path, rect, blur);
  if (!plate) return std::nullopt;
  const std::lock_guard lock(mutex_);
  plates_.insert_or_assign(k, *plate);
  order_.push_back(k);
  // A hit doesn't change the order, so even a plate in constant use goes once four newer ones are
  // in.
  while (order_.size() > kMostPlates) {
    plates_.erase(order_.front());
    order_.pop_front();
  }
  return plate;
}

std::optional<Image> ImagePlates::made(const std::filesystem::path& path, const Rect& rect, double blur) const {
  const std::optional<Image> picture = load_(path);
  if (!picture) return std::nullopt;
  const Rect e = picture->extent();
  // Written as negated comparisons so that NaN sides are refused too, before they are divided by.
  if (!(e.width > 0) || !(e.height > 0) || image::is_null(e)) return std::nullopt;
  // Cover: scaled until both sides reach the rect's, centred on it.
  const double s = std::max(rect.height / e.height, rect.width / e.width);
  // A 4000 × 2000 picture on a 1920 × 1080 rect at the origin gets s = max(0.54, 0.48) = 0.54,
  // becomes 2160 × 1080 and moves by -120 in x.
  Image covered = picture->transform(image::Affine{s, 0, 0, s, 0, 0})
                      .transform(image::Affine{1, 0, 0, 1, rect.x + rect.width / 2 - (e.x + e.width / 2) * s,
                                               rect.y + rect.height / 2 - (e.y + e.height / 2) * s});
  // Clamping first repeats the edge pixels outwards, so the blur doesn't mix transparency into the
  // borders. On a 1080 shorter side, a blur of 0.5 gives a radius of 27.
  if (blur > 0) {
    covered = covered.clamped_to_extent().applying_gaussian_blur(std::min(rect.width, rect.height) * blur * 0.05);
  }
  const Image expression = covered.cropped(rect).kernel(image::Op::srgb_to_working, {});
  // A rect under one whole pixel has nothing to read back.
  if (!(std::trunc(rect.width) >= 1) || !(std::trunc(rect.height) >= 1)) return expression;
  // A read-back that fails leaves no plate: the backdrop falls back to its plain fill and the next frame tries again.
  std::optional<image::Bitmap> bitmap = read_(expression, rect);
  if (!bitmap || bitmap->bytes.size() != std::size_t{bitmap->width} * bitmap->height * 4 || bitmap->width == 0) {
    return std::nullopt;
  }
  const std::uint32_t w = bitmap->width, h = bitmap->height;
  const Image plate = Image::source(image::SourcePixels{image::SourcePixels::Rgba8{std::move(bitmap->bytes)}}, w, h);
  // The bitmap starts at the origin, so it is moved to the rect's corner.
  return rect.x == 0 && rect.y == 0 ? plate : plate.transform(image::Affine{1, 0, 0, 1, rect.x, rect.y});
}

}  // namespace corvelin
