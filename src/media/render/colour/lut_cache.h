#pragma once
// The process-wide cache of parsed .cube files: a file is parsed once per modification stamp, failures
// included (a refused file is logged once). Tables leave least recently used first beyond a byte budget, so a
// session that browses many large tables can't grow the cache for ever; a file that left is read again when
// next asked. The lock is held only for lookups and inserts, never while reading or parsing.

#include <cstdint>
#include <filesystem>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "media/render/colour/cube_lut.h"

namespace corvelin {

class LUTCache {
 public:
  static constexpr std::uint64_t kMostBytes = 268'435'456;

  explicit LUTCache(std::uint64_t most_bytes = kMostBytes) : most_bytes_(most_bytes) {}

  static LUTCache& shared();

  // A copy of the parsed table of the file at `path`; none when it can't be read or is refused.
  std::shared_ptr<const CubeLUT> lut(const std::filesystem::path& path);

 private:
  struct Stamp {
    std::int64_t seconds = 0;
    std::int64_t nanoseconds = 0;
    friend bool operator==(const Stamp&, const Stamp&) = default;
  };
  struct Entry {
    std::optional<Stamp> stamp;
    std::shared_ptr<const CubeLUT> lut;
    std::uint64_t bytes = 0;
    std::list<std::string>::iterator use;
  };

  static std::optional<Stamp> stamp_of(const std::filesystem::path& path);

  std::uint64_t most_bytes_;
  std::mutex mutex_;
  std::map<std::string, Entry, std::less<>> entries_;
  std::list<std::string> uses_;  // least recently used first
  std::uint64_t bytes_ = 0;
};

}  // namespace corvelin
