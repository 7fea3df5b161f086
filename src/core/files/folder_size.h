#pragma once
// The bytes a file or a folder tree takes, as the settings show a cache's size: symbolic links are counted by
// their own size and never followed, and what cannot be read is left out of the total.

#include <cstdint>
#include <filesystem>
#include <optional>

namespace corvelin {

// The path's own size when it is not a folder (a symbolic link is not followed); for a folder, the sizes of
// every file and link below it, folders themselves not counted. Absent when the path itself cannot be read; a
// folder or entry below it that cannot be read adds nothing. A folder reached twice (a bind mount of its own
// parent) is walked once.
std::optional<std::uint64_t> folder_size(const std::filesystem::path& path);

}  // namespace corvelin
