#pragma once
// The process-wide cache of decoded stills (image clips, visual-pane pictures, picture backdrops) as
// half-float engine sources. Stills leave least recently used first, beyond 64 entries or 384 MiB of pixels
// (a single larger picture stays while it is alone). Decoding and probing run outside the lock: two threads
// missing the same still both decode and the later insert wins. Failures are never cached.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "media/image/image.h"
#include "media/io/stills/still_image.h"

namespace corvelin {

class StillImages {
 public:
  using Decoder = std::function<std::optional<av::stills::StillImage>(const std::filesystem::path&)>;
  // The still's pixel size from its header; none when it can't be read.
  using Prober = std::function<std::optional<std::pair<std::uint32_t, std::uint32_t>>(const std::filesystem::path&)>;

  static constexpr std::size_t kMostEntries = 64;
  static constexpr std::uint64_t kMostBytes = 402'653'184;
  // Sizes of stills seen are remembered for stand-ins; bounded so a long session can't grow them for ever.
  static constexpr std::size_t kMostSizes = 4096;

  // The platform decoder and prober unless given others; the byte budget can be lowered for tests.
  explicit StillImages(Decoder decoder = {}, Prober prober = {}, std::uint64_t most_bytes = kMostBytes);

  static StillImages& shared();

  // "{path text}|{modification seconds since 1970}", 0 for a time that can't be read.
  static std::string key(const std::filesystem::path& path);

  // The decoded picture, from the cache or decoded now; none when it can't be decoded.
  std::optional<image::Image> image(const std::filesystem::path& path);

  // The cached picture, else a transparent picture of the still's size (probed once); none when the size
  // can't be read. Does not count as a use.
  std::optional<image::Image> stand_in(const std::filesystem::path& path);

 private:
  struct Entry {
    image::Image image;
    std::uint64_t bytes = 0;
  };
  using Size = std::pair<std::uint32_t, std::uint32_t>;

  void remember_size(const std::string& key, Size size);  // under the lock

  Decoder decoder_;
  Prober prober_;
  std::uint64_t most_bytes_;
  std::mutex mutex_;
  std::deque<std::string> order_;  // least to most recently used, each key once
  std::map<std::string, Entry> images_;
  std::uint64_t bytes_ = 0;
  std::map<std::string, Size> sizes_;
  std::deque<std::string> size_order_;  // keys of sizes_ as first recorded
};

}  // namespace corvelin
