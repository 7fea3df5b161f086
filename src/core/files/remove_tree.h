#pragma once
// Removing a tree someone else's code wrote under one's own name: what fs::remove_all does, once every folder
// below has its owner's rights back, so that a folder its writer made unreadable or unwritable goes too.

#include <cstdint>
#include <filesystem>
#include <system_error>

namespace corvelin {

// Gives each folder of the tree that belongs to this process's user read, write and search for its owner, then
// removes the path with everything below it; the count removed, as fs::remove_all counts, and the first error.
// Links are removed, never followed. For trees no one writes meanwhile.
std::uintmax_t remove_tree(const std::filesystem::path& path, std::error_code& error);

}  // namespace corvelin
