#pragma once
// The engine's asset-library seam over an opened asset library: each operation forwards to the library, its
// failures turned into service errors by the library's error mapping.

#include <memory>

#include "api/seams/asset_library.h"

namespace corvelin {

class AssetLibrary;

class OpenedAssetLibrary final : public seams::AssetLibrary {
 public:
  explicit OpenedAssetLibrary(std::shared_ptr<corvelin::AssetLibrary> library) : library_(std::move(library)) {}

  const std::shared_ptr<corvelin::AssetLibrary>& library() const { return library_; }

  Result<std::optional<Asset>, ServiceError> asset(const std::string& id) const override;
  Result<Asset, ServiceError> built_in_asset(const std::string& id) const override;
  std::optional<std::filesystem::path> playable_url(const Asset& asset) const override;
  Result<AssetPlacement, ServiceError> use_(const std::string& id, const project_folder::ProjectFolder& project,
                                            const std::string& project_id,
                                            const std::optional<std::string>& project_file) const override;
  std::vector<ProviderResults> search_providers(const ProviderQuery& query,
                                                const std::vector<std::string>& provider_ids) const override;
  Result<Asset, ServiceError> fetch(const std::string& id) const override;
  Result<std::optional<ImportScanReport>, ServiceError> rescan_shared_library() const override;

 private:
  std::shared_ptr<corvelin::AssetLibrary> library_;
};

}  // namespace corvelin
