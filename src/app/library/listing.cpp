/*
 * Finds project packages on disk and turns them into dated, named entries. A folder listing
 * filters, builds and then sorts its entries, while the recents go through the same package check
 * but keep their stored order. Unreadable paths cost an entry its date or its place, never the
 * whole call.
 */
#include "app/library/listing.h"

#include <algorithm>
#include <system_error>

#include <sys/stat.h>

#include "app/library/package_name.h"
#include "app/library/settings.h"
#include "core/json/utf8.h"
#include "format/package/package_layout.h"

namespace corvelin::app::library {
namespace {

namespace fs = std::filesystem;

// stat follows links, so a linked package reports its target's facts; a link that loops fails and
// gives none.
std::optional<struct stat> metadata(const fs::path& path) {
  struct stat facts {};
  if (::stat(path.c_str(), &facts) != 0) return std::nullopt;
  return facts;
}

ModifiedTime time_of(const struct timespec& at) {
  return ModifiedTime(std::chrono::seconds(at.tv_sec) + std::chrono::nanoseconds(at.tv_nsec));
}

bool is_hidden(const fs::path& entry) { return utf8::lossy(entry.filename().native()).starts_with('.'); }

}  // namespace

LibraryEntry LibraryEntry::of(const fs::path& path) {
  LibraryEntry entry{path, package_name(path.native()), std::nullopt};
  if (auto facts = metadata(path)) entry.modified = time_of(facts->st_mtim);
  return entry;
}

bool is_package_folder(const fs::path& path) {
  if (!format::PrompterProjectLayout::is_project_package_url(path)) return false;
  const auto facts = metadata(path);
  return facts && S_ISDIR(facts->st_mode);
}

void sort_entries(std::vector<LibraryEntry>& entries) {
  // Past the first test both entries are dated or both undated, so checking `a` alone is enough
  // before reading either time.
  std::stable_sort(entries.begin(), entries.end(), [](const LibraryEntry& a, const LibraryEntry& b) {
    if (a.modified.has_value() != b.modified.has_value()) return a.modified.has_value();
    if (a.modified && *a.modified != *b.modified) return *a.modified > *b.modified;
    return a.name < b.name;  // std::string compares as unsigned bytes
  });
}

std::vector<LibraryEntry> list_packages(const fs::path& folder) {
  std::vector<LibraryEntry> entries;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  // An error ends the walk without throwing: a missing folder gives no entries, and a failure
  // midway keeps those already found.
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const fs::path& path = it->path();
    if (is_hidden(path) || !is_package_folder(path)) continue;
    entries.push_back(LibraryEntry::of(path));
  }
  sort_entries(entries);
  return entries;
}

std::vector<LibraryEntry> existing_recents(const Settings& settings) {
  std::vector<LibraryEntry> entries;
  for (const auto& recent : settings.recents) {
    if (is_package_folder(recent)) entries.push_back(LibraryEntry::of(recent));
  }
  return entries;
}

}  // namespace corvelin::app::library
