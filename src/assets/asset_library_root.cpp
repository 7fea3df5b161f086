/*
 * Chooses the library's folder from the environment and tells whether a given folder is the user's
 * real one. The refusal joins that answer with the test-process check, and it only returns an
 * error: the caller has to ask before opening and stop when it gets one.
 */
#include "assets/asset_library_root.h"

#include <fmt/format.h>

#include "core/files/project_folder.h"
#include "core/files/suite_names.h"

namespace corvelin::asset_library {

namespace {

std::filesystem::path real_root() { return SuiteNames::support("Assets"); }

}  // namespace

std::filesystem::path root(const std::map<std::string, std::string>& environment) {
  const auto chosen = environment.find("SV_ENGINE_ASSETS_ROOT");
  // A variable set to an empty text counts as unset.
  if (chosen != environment.end() && !chosen->second.empty())
    return project_folder::path_of_text(project_folder::expanding_tilde(chosen->second));
  return real_root();
}

bool is_real_root(const std::filesystem::path& folder) {
  const std::filesystem::path real = real_root();
  // The texts are compared first because this also works while the library folder does not exist
  // yet, when there is nothing on disk to resolve.
  if (project_folder::standardized(folder) == project_folder::standardized(real)) return true;
  const auto resolved = project_folder::canonical(folder);
  const auto resolved_real = project_folder::canonical(real);
  if (!resolved || !resolved_real) return false;
  return std::filesystem::path(*resolved) == std::filesystem::path(*resolved_real);
}

bool is_test_process() { return suite_names::is_test_process(); }

std::optional<AssetError> refusing_the_real_library(const std::filesystem::path& root) {
  // The process check comes first, so outside tests the folder is never looked up on disk.
  if (!is_test_process() || !is_real_root(root)) return std::nullopt;
  return AssetError::invalid(
      fmt::format("A test tried to open the real asset library at {}. Give it a library of its own: "
                  "AssetLibrary::new with a temp folder, or $SV_ENGINE_ASSETS_ROOT.",
                  project_folder::path_text(root)));
}

AssetError database_or_io(const std::error_code& error) { return AssetError::invalid(error.message()); }

}  // namespace corvelin::asset_library
