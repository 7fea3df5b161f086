#pragma once
// Where the asset library lives, and the guard that keeps test runs out of the user's real library: every
// opener of a library root (the library, its catalogue, the kit library) asks refusing_the_real_library first.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <system_error>

#include "assets/asset_error.h"

namespace corvelin::asset_library {

// SV_ENGINE_ASSETS_ROOT when the environment holds it with text (a leading "~" expanded to the home folder),
// else "Assets" in the application-support folder. Not standardised.
std::filesystem::path root(const std::map<std::string, std::string>& environment);

// Whether the folder is the user's real library root: equal standardised texts, or else both resolve on disk
// (symbolic links followed) to the same components. A path that does not resolve is not the real root.
bool is_real_root(const std::filesystem::path& folder);

// Whether this process runs under the test harness.
bool is_test_process();

// In a test process, the refusal to open the real library at `root`; otherwise none.
std::optional<AssetError> refusing_the_real_library(const std::filesystem::path& root);

// A failed file-system step as the library's error: Invalid, carrying the system's text.
AssetError database_or_io(const std::error_code& error);

}  // namespace corvelin::asset_library
