#include "assets/import_folders/shared_library_provider.h"

#include <fmt/format.h>

namespace corvelin {

std::shared_ptr<SharedLibraryProvider> SharedLibraryProvider::create(std::shared_ptr<AssetCatalog> catalog,
                                                                     std::filesystem::path library) {
  return std::make_shared<SharedLibraryProvider>(std::move(catalog), std::move(library));
}

SharedLibraryProvider::SharedLibraryProvider(std::shared_ptr<AssetCatalog> catalog, std::filesystem::path library)
    : ImportFolderProvider(std::move(catalog), std::string(kId), "Shared library"), library_(std::move(library)) {}

Result<ImportScanReport, AssetError> SharedLibraryProvider::scan_library() const {
  return unexpected(AssetError::unsupported(fmt::format("{} isn't available in this build", display_name())));
}

}  // namespace corvelin
