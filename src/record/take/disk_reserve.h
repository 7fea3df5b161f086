#pragma once
// The disk reserve: a file of zeros a take keeps in its package so that, when the disk fills, removing it frees
// enough room for the movies and the manifest to be finished. The space is really allocated and on the disk.

#include <cstdint>
#include <filesystem>
#include <optional>

#include "core/files/file_descriptor.h"

namespace corvelin::record {

// The reserve's file and the lock (flock) its take holds on it while the reserve lives, so that a sweep of the
// package by another copy of the program, whose process ids mean nothing here, leaves it alone.
struct DiskReserve {
  std::filesystem::path path;
  FileDescriptor held;
};

// ".disk-reserve.tmp-{pid}" in `package`, `bytes` long, allocated (or written with zeros in pieces of at most
// 1 MiB where the file system cannot allocate), synced and held; none when it cannot be made (or a live take
// holds that name), and then nothing is left behind.
std::optional<DiskReserve> make_disk_reserve(const std::filesystem::path& package, std::uint64_t bytes);

// Removes the reserve, if any, and forgets it; a failure to remove is ignored.
void drop_disk_reserve(std::optional<DiskReserve>& reserve);

}  // namespace corvelin::record
