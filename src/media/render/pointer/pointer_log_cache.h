#pragma once
// One parsed copy of each pointer log for the whole process, shared by every frame, scene and planner that
// asks. An entry is keyed by the log's path and stamped with its modification time and size, so a log that
// grows while a take records is read again once it changes. The lists are immutable: a holder keeps its own
// when the cache replaces or drops the entry. Each table keeps the 64 logs used last.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "media/render/pointer/pointer_log.h"

namespace corvelin {

using PointerEvents = std::shared_ptr<const std::vector<PointerEvent>>;
using PointerArtworks = std::shared_ptr<const std::vector<PointerArtwork>>;

class PointerLogCache {
 public:
  static constexpr std::size_t kBound = 64;

  explicit PointerLogCache(std::size_t bound = kBound) : events_(bound), artworks_(bound) {}

  static PointerLogCache& shared();

  // A log that is missing gives an empty list and is not remembered; one that can't be read gives an empty
  // list remembered under its stamp.
  PointerEvents events(const std::filesystem::path& path);
  // Picture names are taken below the log's folder.
  PointerArtworks artworks(const std::filesystem::path& path);

  // "{modification time in seconds since 1970}|{size}", or none when the file's metadata can't be read.
  static std::optional<std::string> stamp(const std::filesystem::path& path);

 private:
  template <class Item>
  struct Table {
    struct Entry {
      std::string stamp;
      std::shared_ptr<const std::vector<Item>> list;
      std::uint64_t used = 0;
    };
    explicit Table(std::size_t bound) : bound(bound) {}
    std::size_t bound;
    std::mutex mutex;
    std::unordered_map<std::string, Entry> entries;
    std::uint64_t clock = 0;
  };

  template <class Item, class Parse>
  static std::shared_ptr<const std::vector<Item>> lookup(Table<Item>& table, const std::filesystem::path& path,
                                                         const Parse& parse);

  Table<PointerEvent> events_;
  Table<PointerArtwork> artworks_;
};

}  // namespace corvelin
