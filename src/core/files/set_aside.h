#pragma once
// Keeping a damaged file instead of overwriting it: a document that no longer reads is moved out of the
// way, beside itself, before a writer replaces it, so that what someone wrote there is never destroyed.

#include <filesystem>
#include <system_error>

#include "core/result.h"

namespace corvelin {

// Renames `from` to `to` without ever replacing what stands at `to` (which fails with file_exists). On a
// file system that cannot promise that, a file is hard-linked to the new name and unlinked from the old;
// a folder (or a file where links fail) gets a plain rename, the target having been checked just before.
Result<void, std::error_code> rename_without_replacing(const std::filesystem::path& from,
                                                       const std::filesystem::path& to);

// Moves whatever stands at `path` (a file, a link or a folder) to "{path}.unreadable", or to
// "{path}.unreadable-2" and so on up to 1000 when the name is taken, and returns where it went. Fails
// with file_exists when every name is taken, or with the rename's error.
Result<std::filesystem::path, std::error_code> set_aside(const std::filesystem::path& path);

}  // namespace corvelin
