#pragma once
// The bytes a file or a folder tree takes, as the settings show a cache's size: symbolic links are counted by
// their own size and never followed, and what cannot be read is left out of the total. And what a tree takes
// from its volume, for bounds that must hold against whatever a writer does in the tree.

#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>

namespace corvelin {

// The path's own size when it is not a folder (a symbolic link is not followed); for a folder, the sizes of
// every file and link below it, folders themselves not counted. Absent when the path itself cannot be read; a
// folder or entry below it that cannot be read adds nothing. A folder reached twice (a bind mount of its own
// parent) is walked once.
std::optional<std::uint64_t> folder_size(const std::filesystem::path& path);

// What the path and everything below it hold allocated on their volumes: each entry's blocks, and at least one
// block of the volume for every entry, so that empty folders and files, and space allocated past a file's end,
// are counted at their cost. Links are not followed; a folder reached twice is walked once; absent when the path
// itself cannot be read. The walk ends once the total passes `enough`, a total it then returns.
std::optional<std::uint64_t> disk_use(const std::filesystem::path& path,
                                      std::uint64_t enough = std::numeric_limits<std::uint64_t>::max());

}  // namespace corvelin
