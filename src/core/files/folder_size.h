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

// The length as a file system hands out space for it: rounded up to whole blocks, and at least one block even
// when it is 0 (an empty file or a folder still takes a block of its own). `block` is at least 1.
std::uint64_t in_blocks(std::uint64_t length, std::uint64_t block);

// What the path takes when every entry is counted in whole blocks: a file or link its length in_blocks, each
// folder below the path one block (the path itself, when a folder, not counted), so a tree of empty folders
// or files is not nothing. Absent, and walked, as folder_size is.
std::optional<std::uint64_t> folder_blocks(const std::filesystem::path& path, std::uint64_t block);

}  // namespace corvelin
