/*
 * Installs a font in two steps over one library: the asset is fetched, then used in the project,
 * and the placed files are returned. The library is given at construction or opened on the first
 * install and then kept for later ones.
 */
#include "api/ops/assets/font_installer.h"

#include "api/ops/assets/asset_service.h"
#include "api/seams/asset_library.h"
#include "assets/asset_library_root.h"
#include "assets/library/placement.h"
#include "core/files/project_folder.h"

namespace corvelin {

std::shared_ptr<FontInstalling> LibraryFontInstaller::shared() {
  // A static local is initialised once, even with several threads calling, so a null result stays
  // for the whole process too.
  static const std::shared_ptr<FontInstalling> installer = []() -> std::shared_ptr<FontInstalling> {
    std::map<std::string, std::string> environment = asset_service::process_environment();
    if (asset_library::is_test_process()) {
      const auto root = environment.find("SV_ENGINE_ASSETS_ROOT");
      if (root == environment.end() || root->second.empty()) return nullptr;
    }
    return std::make_shared<LibraryFontInstaller>(std::move(environment));
  }();
  return installer;
}

LibraryFontInstaller::LibraryFontInstaller(std::map<std::string, std::string> environment)
    : environment_(std::move(environment)) {}

LibraryFontInstaller::LibraryFontInstaller(std::shared_ptr<seams::AssetLibrary> library)
    : library_(std::move(library)) {}

Result<std::vector<std::string>, ServiceError> LibraryFontInstaller::install(
    const std::string& asset_id, const std::filesystem::path& project_path, const std::string& project_id,
    const std::optional<std::filesystem::path>& project_file) {
  // A local reference lets the lock go before the fetch, so it guards only the opening and
  // concurrent installs don't wait for each other's downloads.
  std::shared_ptr<seams::AssetLibrary> library;
  {
    std::lock_guard lock(mutex_);
    if (!library_) {
      auto opened = AssetService::standard_library_seam(environment_);
      if (!opened) return unexpected(std::move(opened).error());
      library_ = std::move(opened).value();
    }
    library = library_;
  }
  auto fetched = AssetService::fetched(*library, asset_id);
  // A failed fetch ends here, before use_ is given the project.
  if (!fetched) return unexpected(std::move(fetched).error());
  std::optional<std::string> file_text;
  if (project_file) file_text = project_folder::path_string(*project_file);
  auto placed = library->use_(asset_id, project_folder::ProjectFolder::create(project_path), project_id, file_text);
  if (!placed) return unexpected(std::move(placed).error());
  return placed->files;
}

}  // namespace corvelin
