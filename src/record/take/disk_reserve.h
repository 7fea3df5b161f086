#pragma once
// The disk reserve: a file of zeros a take keeps in its package so that, when the disk fills, removing it frees
// enough room for the movies and the manifest to be finished. The space is really allocated and on the disk.

#include <cstdint>
#include <filesystem>
#include <optional>

namespace corvelin::record {

// ".disk-reserve.tmp-{pid}" in `package`, `bytes` long, allocated (or written with zeros in pieces of at most
// 1 MiB where the file system cannot allocate) and synced; none when it cannot be made, and then nothing is
// left behind.
std::optional<std::filesystem::path> make_disk_reserve(const std::filesystem::path& package, std::uint64_t bytes);

// Removes the reserve, if any, and forgets it; a failure to remove is ignored.
void drop_disk_reserve(std::optional<std::filesystem::path>& reserve);

}  // namespace corvelin::record
