#pragma once
// Putting a generated take's file into its asset folder: renamed when it can be, copied across (and the staged
// file removed) when the staging folder lies on another volume. The rename is a parameter so the copy path can
// be exercised without a second volume.

#include <filesystem>
#include <functional>
#include <system_error>

#include "assets/asset_error.h"
#include "core/result.h"

namespace corvelin {

using FileRename = std::function<std::error_code(const std::filesystem::path& from, const std::filesystem::path& to)>;

// std::filesystem::rename's failure, if any.
std::error_code rename_file(const std::filesystem::path& from, const std::filesystem::path& to);

// Whatever `to` held is replaced whole. A failed copy is Invalid with the system's text; `from` and `to` are then
// left as they were.
Result<void, AssetError> move_take_file(const std::filesystem::path& from, const std::filesystem::path& to,
                                        const FileRename& rename = rename_file);

}  // namespace corvelin
