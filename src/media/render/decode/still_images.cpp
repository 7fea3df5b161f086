#include "media/render/decode/still_images.h"

#include <algorithm>
#include <vector>

#include "core/files/modification_date.h"
#include "core/files/project_folder.h"
#include "core/json/number_text.h"
#include "core/program_stop.h"
#include "media/image/kernels/half_float.h"
#include "media/io/stills/still.h"
#include "media/io/stills/still_decoder.h"

namespace corvelin {

namespace {

std::optional<std::pair<std::uint32_t, std::uint32_t>> probed_size(const std::filesystem::path& path) {
  const auto probe = av::platform::probe_image(path);
  if (!probe) return std::nullopt;
  const auto& width = probe.value().width;
  const auto& height = probe.value().height;
  // Checked before the narrowing casts, which would otherwise wrap a negative or oversized value
  // into a plausible size.
  if (!width || !height || *width <= 0 || *height <= 0 || *width > UINT32_MAX || *height > UINT32_MAX) {
    return std::nullopt;
  }
  return std::pair{static_cast<std::uint32_t>(*width), static_cast<std::uint32_t>(*height)};
}

image::Image placeholder(std::uint32_t width, std::uint32_t height) {
  return image::Image::source(image::SourcePixels{image::SourcePixels::Placeholder{255}}, width, height);
}

}  // namespace

StillImages::StillImages(Decoder decoder, Prober prober, std::uint64_t most_bytes)
    : decoder_(decoder ? std::move(decoder) : Decoder(&av::platform::decode_still)),
      prober_(prober ? std::move(prober) : Prober(&probed_size)),
      most_bytes_(most_bytes) {}

StillImages& StillImages::shared() {
  // Never destroyed: threads that decode stills ahead are detached and may still be at work while the process exits.
  static StillImages* const stills = new StillImages();
  return *stills;
}

// The time is part of the key, so a changed file misses the cache; its old entry is not removed
// but ages out.
std::string StillImages::key(const std::filesystem::path& path) {
  return project_folder::path_text(path) + "|" +
         shortest_double_text(fingerprint::modification_unix_seconds_or_zero(path));
}

std::optional<image::Image> StillImages::image(const std::filesystem::path& path) {
  std::string name = key(path);
  {
    const std::lock_guard lock(mutex_);
    if (const auto found = images_.find(name); found != images_.end()) {
      // Each key in images_ stands in order_ exactly once, so the search finds it; erasing at
      // end() would be undefined.
      order_.erase(std::find(order_.begin(), order_.end(), name));
      order_.push_back(name);
      return found->second.image;
    }
  }

  std::optional<av::stills::StillImage> decoded = decoder_(path);
  if (!decoded) return std::nullopt;
  const std::size_t count = decoded->pixels.size();
  // Four channels a pixel: a 4 × 1 still must bring 16 floats. Widening to size_t first keeps the
  // product from overflowing 32 bits.
  if (count != std::size_t{decoded->width} * decoded->height * 4) stop_program("RGBA half float bitmap size");
  std::vector<std::uint16_t> halves(count);
  std::transform(decoded->pixels.begin(), decoded->pixels.end(), halves.begin(), &image::saturated_half_bits);
  const std::uint32_t width = decoded->width;
  const std::uint32_t height = decoded->height;
  decoded.reset();  // the floats are twice the halves: let them go before the picture is shared
  image::Image picture =
      image::Image::source(image::SourcePixels{image::SourcePixels::RgbaF16{std::move(halves)}}, width, height);
  const std::uint64_t bytes = std::uint64_t{2} * count;

  const std::lock_guard lock(mutex_);
  // Has to come before the key is moved into order_ below.
  remember_size(name, {width, height});
  if (const auto found = images_.find(name); found != images_.end()) {
    found->second = Entry{picture, bytes};  // another thread decoded it meanwhile: order and bytes stay
  } else {
    images_.emplace(name, Entry{picture, bytes});
    order_.push_back(std::move(name));
    bytes_ += bytes;
  }
  // A new key sits at the back, so it is the last to go. With a budget of 40, stills of 32, 8 and
  // 8 bytes make 48; dropping the first leaves 16.
  while (order_.size() > kMostEntries || (order_.size() >= 2 && bytes_ > most_bytes_)) {
    const auto oldest = images_.find(order_.front());
    bytes_ -= oldest->second.bytes;
    images_.erase(oldest);
    order_.pop_front();
  }
  return picture;
}

std::optional<image::Image> StillImages::stand_in(const std::filesystem::path& path) {
  const std::string name = key(path);
  {
    const std::lock_guard lock(mutex_);
    if (const auto found = images_.find(name); found != images_.end()) return found->second.image;
    if (const auto found = sizes_.find(name); found != sizes_.end()) {
      return placeholder(found->second.first, found->second.second);
    }
  }
  const std::optional<Size> size = prober_(path);
  // A failed or zero size is not remembered, so the next request probes again.
  if (!size || size->first == 0 || size->second == 0) return std::nullopt;
  {
    const std::lock_guard lock(mutex_);
    remember_size(name, *size);
  }
  return placeholder(size->first, size->second);
}

void StillImages::remember_size(const std::string& key, Size size) {
  // A known key only gets its new size and keeps its place, so size_order_ never holds a key
  // twice.
  if (!sizes_.insert_or_assign(key, size).second) return;
  size_order_.push_back(key);
  while (size_order_.size() > kMostSizes) {
    sizes_.erase(size_order_.front());
    size_order_.pop_front();
  }
}

}  // namespace corvelin
