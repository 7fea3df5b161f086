#pragma once
// Flushing what a publish by rename depends on, so that a crash never leaves the new name pointing at torn data.

#include <filesystem>

namespace corvelin {

// Flushes the file or folder at the path (an empty path is the working folder) without following a symbolic link
// at its end. Failures change nothing on disk and are not reported: the caller goes on either way.
void sync_to_disk(const std::filesystem::path& path);

}  // namespace corvelin
