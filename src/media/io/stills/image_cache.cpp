/*
 * Turns a file path into a shared decoded picture, held under a key that joins the path and its
 * modification time. The lookup and the insertion take the mutex separately, with the decoding
 * between them. The map, the order queue and the byte count change together under that mutex, and
 * a picture that leaves the cache lives on for its holders.
 */
#include "media/io/stills/image_cache.h"

#include <utility>

#include "core/files/modification_date.h"
#include "core/files/project_folder.h"
#include "core/json/number_text.h"
#include "media/io/stills/still_decoder.h"

namespace corvelin::av::stills {

namespace {

std::uint64_t pixel_bytes(const SharedStill& image) { return image->pixels.size() * sizeof(float); }

}  // namespace

ImageCache::ImageCache(Decoder decoder, std::size_t bound, std::uint64_t most_bytes)
    : decoder_(decoder ? std::move(decoder) : Decoder(&platform::decode_still)),
      bound_(bound),
      most_bytes_(most_bytes) {}

ImageCache& ImageCache::shared() {
  static ImageCache cache;
  return cache;
}

std::string ImageCache::key(const std::filesystem::path& path) {
  return project_folder::path_string(path) + "|" +
         display_double_text(fingerprint::modification_unix_seconds_or_zero(path));
}

SharedStill ImageCache::image(const std::filesystem::path& path) {
  // Taken before decoding, so a picture is filed under the time its file had when it was asked
  // for.
  std::string name = key(path);
  {
    const std::lock_guard lock(mutex_);
    if (const auto found = images_.find(name); found != images_.end()) return found->second;
  }
  std::optional<StillImage> decoded = decoder_(path);
  if (!decoded) return nullptr;
  auto image = std::make_shared<const StillImage>(std::move(*decoded));
  const std::lock_guard lock(mutex_);
  SharedStill& held = images_[name];
  // Another thread may have filed its picture here during the decoding; its bytes come off before
  // it is replaced.
  if (held) bytes_ -= pixel_bytes(held);
  held = image;
  bytes_ += pixel_bytes(image);
  order_.push_back(name);
  const auto leave_oldest = [this] {
    // A key listed twice may have lost its picture at the first listing, so this lookup can miss.
    if (const auto found = images_.find(order_.front()); found != images_.end()) {
      bytes_ -= pixel_bytes(found->second);
      images_.erase(found);
    }
    order_.pop_front();
  };
  while (order_.size() > bound_) leave_oldest();
  while (bytes_ > most_bytes_ && images_.size() > 1) {
    // An earlier listing of the key just inserted only goes from the order: its image is the new one.
    if (order_.front() == name) {
      order_.pop_front();
      continue;
    }
    leave_oldest();
  }
  return image;
}

std::uint64_t ImageCache::bytes() const {
  const std::lock_guard lock(mutex_);
  return bytes_;
}

}  // namespace corvelin::av::stills
