#pragma once
// The process-wide cache of decoded stills, keyed by file and modification time. Decoding happens outside
// the lock, so two threads may decode one file at once; the later insert wins. Entries leave in the order
// they were inserted, whether used since or not.

#include <cstddef>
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

  // Decodes with `decode_still` unless given another decoder.
  explicit ImageCache(Decoder decoder = {}, std::size_t bound = kBound);

  static ImageCache& shared();

  // The decoded still of the file as it is now; nothing (and nothing cached) when it can't be decoded.
  SharedStill image(const std::filesystem::path& path);

  // "{path}|{seconds since 1970}": the time in plain decimal digits, 0 when it can't be read.
  static std::string key(const std::filesystem::path& path);

 private:
  Decoder decoder_;
  std::size_t bound_;
  std::mutex mutex_;
  std::unordered_map<std::string, SharedStill> images_;
  std::deque<std::string> order_;  // keys as inserted; a key inserted twice is listed twice
};

}  // namespace corvelin::av::stills
