#pragma once
// Reading what a sitting's documents name, without ever leaving the folder they belong to: a stored path that
// is absolute, climbs out, or leads out through a symbolic link counts as missing, and a manifest is read only up
// to the size the package reader takes.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "core/result.h"

namespace corvelin::record {

// The bytes of the folder's "manifest.json", or the system's error (file_too_large above the cap).
Result<std::string, std::error_code> read_sitting_manifest(const std::filesystem::path& folder);

// The path on disk that `text`, stored in a document of `root`, names: strictly below `root` once symbolic links
// are followed, or none.
std::optional<std::filesystem::path> resolve_inside(const std::filesystem::path& root, std::string_view text);

}  // namespace corvelin::record
