/*
 * Puts an opened asset library behind the seam that the engine's operations use. Each method hands
 * its arguments to the library, and those that can fail pass the answer through served, which
 * turns an AssetError into a ServiceError.
 */
#include "api/ops/assets/opened_asset_library.h"

#include "assets/library/asset_library.h"
#include "assets/library_folders/library_folders.h"

namespace corvelin {
namespace {

// Takes the answer by value so its error or value can be moved out. An empty optional inside a
// successful answer stays a success, so asset can tell an unknown ID from a failure.
template <class Value>
Result<Value, ServiceError> served(Result<Value, AssetError> answer) {
  if (!answer) return unexpected(ServiceError::from(std::move(answer).error()));
  return std::move(answer).value();
}

}  // namespace

Result<std::optional<Asset>, ServiceError> OpenedAssetLibrary::asset(const std::string& id) const {
  return served(library_->asset(id));
}

Result<Asset, ServiceError> OpenedAssetLibrary::built_in_asset(const std::string& id) const {
  return served(library_->built_in_asset(id));
}

// Worked out from the library's root and the given asset.
std::optional<std::filesystem::path> OpenedAssetLibrary::playable_url(const Asset& asset) const {
  return library_folders::playable_url(library_->root(), asset);
}

Result<AssetPlacement, ServiceError> OpenedAssetLibrary::use_(const std::string& id,
                                                              const project_folder::ProjectFolder& project,
                                                              const std::string& project_id,
                                                              const std::optional<std::string>& project_file) const {
  return served(library_->use_(id, project, project_id, project_file));
}

// There is no overall error to translate here, so the providers' results go back unchanged.
std::vector<ProviderResults> OpenedAssetLibrary::search_providers(const ProviderQuery& query,
                                                                  const std::vector<std::string>& provider_ids) const {
  return library_->search_providers(query, provider_ids);
}

Result<Asset, ServiceError> OpenedAssetLibrary::fetch(const std::string& id) const {
  return served(library_->fetch(id));
}

Result<std::optional<ImportScanReport>, ServiceError> OpenedAssetLibrary::rescan_shared_library() const {
  return served(library_->rescan_shared_library());
}

}  // namespace corvelin
