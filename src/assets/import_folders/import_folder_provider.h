#pragma once
// The user's import folders as a source of assets: not in this build yet. Until its module lands the provider
// holds its place in the library's list and reports the status "stub".

#include <memory>
#include <string>

#include "assets/provider/placeholder_provider.h"

namespace corvelin {

class AssetCatalog;

class ImportFolderProvider : public PlaceholderProvider {
 public:
  static constexpr std::string_view kId = "import";

  static std::shared_ptr<ImportFolderProvider> create(std::shared_ptr<AssetCatalog> catalog);

  explicit ImportFolderProvider(std::shared_ptr<AssetCatalog> catalog);

  // The asset with its folder's licence note as it reads now; unchanged here.
  Result<Asset, AssetError> applying_current_note(const Asset& asset) const;
  const ImportFolderProvider* as_import_folder() const override { return this; }

 protected:
  ImportFolderProvider(std::shared_ptr<AssetCatalog> catalog, std::string id, std::string display_name);

  std::shared_ptr<AssetCatalog> catalog_;
};

}  // namespace corvelin
