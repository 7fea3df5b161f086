/*
 * Looks up a log by path and hands out the shared parsed list while the file's stamp still
 * matches, else reads and parses the file again. Events and artworks go through the same lookup
 * with their own table, lock and clock.
 */
#include "media/render/pointer/pointer_log_cache.h"

#include <sys/stat.h>

#include <algorithm>

#include "core/files/modification_date.h"
#include "core/files/project_folder.h"
#include "core/files/read_whole_file.h"
#include "core/json/number_text.h"

namespace corvelin {

PointerLogCache& PointerLogCache::shared() {
  static PointerLogCache cache;
  return cache;
}

std::optional<std::string> PointerLogCache::stamp(const std::filesystem::path& path) {
  struct stat metadata {};
  if (::stat(path.c_str(), &metadata) != 0) return std::nullopt;
  // Without a usable modification time the seconds are 0, and the size alone tells versions apart.
  const auto modified = fingerprint::modification_date(metadata);
  const double seconds = modified ? modified->seconds + Date::unix_offset : 0;
  return shortest_double_text(seconds) + "|" + std::to_string(metadata.st_size);
}

template <class Item, class Parse>
std::shared_ptr<const std::vector<Item>> PointerLogCache::lookup(Table<Item>& table, const std::filesystem::path& path,
                                                                 const Parse& parse) {
  // Taken before the read: if the log grows in between, the entry carries the older stamp and the
  // next lookup reads it again.
  const auto now = stamp(path);
  if (!now) return std::make_shared<const std::vector<Item>>();
  const std::string key = project_folder::path_text(path);
  {
    const std::lock_guard lock(table.mutex);
    if (const auto found = table.entries.find(key); found != table.entries.end() && found->second.stamp == *now) {
      // The clock only rises, under the table's lock, so a larger `used` means a later use.
      found->second.used = ++table.clock;
      return found->second.list;
    }
  }
  // Read and parsed without the lock: two threads missing at once both read, and the later insert stays.
  const auto bytes = read_whole_file(path);
  auto list = std::make_shared<const std::vector<Item>>(bytes ? parse(*bytes) : std::vector<Item>());
  const std::lock_guard lock(table.mutex);
  // This also replaces an outdated entry of the same log.
  table.entries[key] = {*now, list, ++table.clock};
  // An insert adds at most one entry, so dropping one restores the bound. The list being returned
  // survives even if its own entry goes.
  if (table.entries.size() > table.bound) {
    const auto oldest = std::min_element(table.entries.begin(), table.entries.end(),
                                         [](const auto& a, const auto& b) { return a.second.used < b.second.used; });
    table.entries.erase(oldest);
  }
  return list;
}

PointerEvents PointerLogCache::events(const std::filesystem::path& path) {
  return lookup(events_, path, [](std::string_view bytes) { return pointer_log_reader::events(bytes); });
}

PointerArtworks PointerLogCache::artworks(const std::filesystem::path& path) {
  // The folder follows from the path, so the path alone is enough as the key.
  const std::filesystem::path folder = path.parent_path();
  return lookup(artworks_, path, [&](std::string_view bytes) { return pointer_log_reader::artworks(bytes, folder); });
}

}  // namespace corvelin
