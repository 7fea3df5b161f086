#include "media/io/stills/image_cache.h"

#include <utility>

#include "core/files/modification_date.h"
#include "core/files/project_folder.h"
#include "core/json/number_text.h"
#include "media/io/stills/still_decoder.h"

namespace corvelin::av::stills {

ImageCache::ImageCache(Decoder decoder, std::size_t bound)
    : decoder_(decoder ? std::move(decoder) : Decoder(&platform::decode_still)), bound_(bound) {}

ImageCache& ImageCache::shared() {
  static ImageCache cache;
  return cache;
}

std::string ImageCache::key(const std::filesystem::path& path) {
  return project_folder::path_string(path) + "|" +
         display_double_text(fingerprint::modification_unix_seconds_or_zero(path));
}

SharedStill ImageCache::image(const std::filesystem::path& path) {
  std::string name = key(path);
  {
    const std::lock_guard lock(mutex_);
    if (const auto found = images_.find(name); found != images_.end()) return found->second;
  }
  std::optional<StillImage> decoded = decoder_(path);
  if (!decoded) return nullptr;
  auto image = std::make_shared<const StillImage>(std::move(*decoded));
  const std::lock_guard lock(mutex_);
  images_[name] = image;
  order_.push_back(std::move(name));
  while (order_.size() > bound_) {
    images_.erase(order_.front());
    order_.pop_front();
  }
  return image;
}

}  // namespace corvelin::av::stills
