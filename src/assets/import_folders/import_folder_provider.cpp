#include "assets/import_folders/import_folder_provider.h"

namespace corvelin {
namespace {

const std::set<AssetKind> kFolderKinds = {AssetKind::music, AssetKind::sfx,  AssetKind::sticker, AssetKind::overlay,
                                          AssetKind::video, AssetKind::image, AssetKind::font,   AssetKind::icon,
                                          AssetKind::logo,  AssetKind::lut};

}  // namespace

std::shared_ptr<ImportFolderProvider> ImportFolderProvider::create(std::shared_ptr<AssetCatalog> catalog) {
  return std::make_shared<ImportFolderProvider>(std::move(catalog));
}

ImportFolderProvider::ImportFolderProvider(std::shared_ptr<AssetCatalog> catalog)
    : ImportFolderProvider(std::move(catalog), std::string(kId), "Import folders") {}

ImportFolderProvider::ImportFolderProvider(std::shared_ptr<AssetCatalog> catalog, std::string id,
                                           std::string display_name)
    : PlaceholderProvider(std::move(id), std::move(display_name), kFolderKinds, ProviderCapabilities{true, false}),
      catalog_(std::move(catalog)) {}

Result<Asset, AssetError> ImportFolderProvider::applying_current_note(const Asset& asset) const { return asset; }

}  // namespace corvelin
