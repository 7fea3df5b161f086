#pragma once
// The process-wide cache of decoded stills, keyed by file and modification time. Decoding happens outside
// the lock, so two threads may decode one file at once; the later insert wins. Entries leave in the order
// they were inserted, whether used since or not, beyond 64 entries or beyond a byte budget: stills are four
// floats a pixel, so 64 photographs could otherwise hold gigabytes. The newest still stays, however large.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "media/io/stills/still_image.h"

namespace corvelin::av::stills {

using SharedStill = std::shared_ptr<const StillImage>;

class ImageCache {
 public:
  using Decoder = std::function<std::optional<StillImage>(const std::filesystem::path&)>;

  static constexpr std::size_t kBound = 64;
  // The pixels held at most: fifteen full-HD stills.
  static constexpr std::uint64_t kMostBytes = std::uint64_t{512} << 20;

  // Decodes with `decode_still` unless given another decoder.
  explicit ImageCache(Decoder decoder = {}, std::size_t bound = kBound, std::uint64_t most_bytes = kMostBytes);

  static ImageCache& shared();

  // The decoded still of the file as it is now; nothing (and nothing cached) when it can't be decoded.
  SharedStill image(const std::filesystem::path& path);

  // "{path}|{seconds since 1970}": the time in plain decimal digits, 0 when it can't be read.
  static std::string key(const std::filesystem::path& path);

  // The bytes of the pixels the cache holds.
  std::uint64_t bytes() const;

 private:
  Decoder decoder_;
  std::size_t bound_;
  std::uint64_t most_bytes_;
  mutable std::mutex mutex_;
  std::unordered_map<std::string, SharedStill> images_;
  std::deque<std::string> order_;  // keys as inserted; a key inserted twice is listed twice
  std::uint64_t bytes_ = 0;        // of the images in `images_`
};

}  // namespace corvelin::av::stills
