#pragma once
// The file walks of the analysis cache. The cache is a folder anyone can edit, so no walk or removal follows a
// symbolic link: a link planted in it is counted as nothing and removed as itself, never its target.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "core/result.h"
#include "core/time/date.h"

namespace corvelin::cache_files {

struct CacheFile {
  std::string name;  // relative to the walked folder, "/" between levels, bad UTF-8 replaced
  std::int64_t size = 0;

  friend bool operator==(const CacheFile&, const CacheFile&) = default;
};

// Appends every regular file below the folder, its name preceded by `prefix` and "/" when a prefix is given.
// Links, devices and the like are skipped; the first error that listing or examining meets ends the walk.
Result<void, std::error_code> collect_files(const std::filesystem::path& folder, std::string_view prefix,
                                            std::vector<CacheFile>& out);
// Every regular file below the folder; empty when the path cannot be examined or is no folder.
Result<std::vector<CacheFile>, std::error_code> files(const std::filesystem::path& folder);
// The total size of `files`; 0 when the walk fails.
std::int64_t folder_size(const std::filesystem::path& folder);

// Removes a file, a link, or a folder with everything in it. A path that cannot be examined is left alone;
// nothing is reported.
void remove_item(const std::filesystem::path& path);

// Raises `newest` to the latest modification date of anything below the folder (links followed for the dates,
// never for the walk). Entries that cannot be read are passed over; only the folder's own listing error is given.
Result<void, std::error_code> newest_inside(const std::filesystem::path& folder, Date& newest);

// The names in the folder, in the order the system lists them, bad UTF-8 replaced.
Result<std::vector<std::string>, std::error_code> directory_names(const std::filesystem::path& folder);

}  // namespace corvelin::cache_files
