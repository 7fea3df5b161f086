#pragma once
// The pieces of fetching that stand on their own: the names of an asset's extra files, and the check every
// downloaded original passes before it is normalised. AssetLibrary's fetch, finish and rescans use them.

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "assets/asset.h"
#include "assets/asset_error.h"
#include "core/result.h"

namespace corvelin {

// The lines of the "extraFiles" value, in order, without empty ones; none without the key. A name that holds
// "/" or NUL, or is "." or "..", is left out: every name kept is one entry inside the asset's folder.
std::vector<std::string> extra_files(const std::map<std::string, std::string>& remote);

namespace library_fetch {

// Whether the original can stand for the asset: a regular file (not a symbolic link) that is not empty,
// whose content sniffs as a format the asset's kind can be, and whose SHA-256 equals the remote "sha256"
// when the asset carries one. A file just downloaded must show that format in its bytes (an error page saved
// under the asset's name is no picture); a file named where it lies may be judged by its name as well.
// "can't read {}" or "{} doesn't match its checksum" (the file's name) otherwise.
Result<void, AssetError> check_original(const Asset& asset, const std::filesystem::path& original, bool downloaded);

}  // namespace library_fetch
}  // namespace corvelin
