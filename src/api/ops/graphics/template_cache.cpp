/*
 * Keeps loaded graphic templates in memory and tells whether one still matches its files. A load
 * calls stamp_of first, asks cached with that stamp, and on a miss reads the files and hands the
 * result to remember. remember also files the folder under the template's full ID, which known
 * answers later. forget drops a folder's entry but neither the template nor its remembered folder.
 */
#include "api/ops/graphics/template_cache.h"

#include <sys/stat.h>

#include <deque>
#include <map>
#include <mutex>

namespace corvelin::templates {
namespace {

struct Loaded {
  Stamp stamp;
  const GraphicTemplate* loaded = nullptr;
};

// Each map has its own lock; neither is held with the other or while files are read.
struct Cache {
  std::mutex mutex;
  std::map<std::filesystem::path, Loaded> entries;
  std::deque<std::unique_ptr<const GraphicTemplate>> kept;  // every template ever loaded
};
struct Known {
  std::mutex mutex;
  std::map<std::string, std::filesystem::path> folders;
};

Cache& cache() {
  static Cache* c = new Cache;  // never destroyed: references outlive static destruction
  return *c;
}
Known& known_folders() {
  static Known* k = new Known;
  return *k;
}

// nullopt when the path can't be examined. Seconds and nanoseconds become one number, so 12 s and
// 5 ns give 12,000,000,005; a time before 1970 counts as 0.
std::optional<std::pair<std::uint64_t, unsigned __int128>> file_stamp(const std::filesystem::path& path) {
  struct stat facts {};
  if (::stat(path.c_str(), &facts) != 0) return std::nullopt;
  unsigned __int128 nanoseconds = 0;
  if (facts.st_mtim.tv_sec >= 0) {
    nanoseconds = static_cast<unsigned __int128>(facts.st_mtim.tv_sec) * 1'000'000'000u +
                  static_cast<unsigned __int128>(facts.st_mtim.tv_nsec);
  }
  return std::pair{static_cast<std::uint64_t>(facts.st_size), nanoseconds};
}

}  // namespace

std::optional<Stamp> stamp_of(const std::filesystem::path& folder) {
  const auto settings = file_stamp(folder / "graphic.json");
  const auto composition = file_stamp(folder / "composition.html");
  if (!settings || !composition) return std::nullopt;
  const auto poster = file_stamp(folder / "poster.png");
  return Stamp{*settings, *composition, poster.value_or(std::pair<std::uint64_t, unsigned __int128>{0, 0})};
}

// Null both for a folder that isn't held and for one whose files have changed, so the caller reads
// the files in either case.
const GraphicTemplate* cached(const std::filesystem::path& folder, const Stamp& stamp) {
  Cache& c = cache();
  std::lock_guard lock(c.mutex);
  const auto found = c.entries.find(folder);
  if (found == c.entries.end() || found->second.stamp != stamp) return nullptr;
  return found->second.loaded;
}

const GraphicTemplate* remember(const std::filesystem::path& folder, Stamp stamp, GraphicTemplate loaded) {
  const GraphicTemplate* kept = nullptr;
  // Taken first, since loaded is moved from below.
  const std::string full_id = loaded.full_id();
  {
    Cache& c = cache();
    std::lock_guard lock(c.mutex);
    // Replacing an entry frees nothing: entries only point at templates that kept owns.
    c.kept.push_back(std::make_unique<const GraphicTemplate>(std::move(loaded)));
    kept = c.kept.back().get();
    c.entries.insert_or_assign(folder, Loaded{std::move(stamp), kept});
  }
  {
    Known& k = known_folders();
    std::lock_guard lock(k.mutex);
    k.folders.insert_or_assign(full_id, folder);
  }
  return kept;
}

// The folder may be gone by now: the answer isn't checked against the disk.
std::optional<std::filesystem::path> known(const std::string& full_id) {
  Known& k = known_folders();
  std::lock_guard lock(k.mutex);
  const auto found = k.folders.find(full_id);
  if (found == k.folders.end()) return std::nullopt;
  return found->second;
}

void forget(const std::filesystem::path& folder) {
  Cache& c = cache();
  std::lock_guard lock(c.mutex);
  c.entries.erase(folder);
}

}  // namespace corvelin::templates
