#pragma once
// The shared library folder as a source of assets used in place: not in this build yet. Until its module lands
// the provider holds its place in the library's list, names its folder and reports the status "stub".

#include <filesystem>
#include <memory>

#include "assets/import_folders/import_folder_provider.h"
#include "assets/import_folders/scan_queue.h"

namespace corvelin {

class SharedLibraryProvider final : public ImportFolderProvider {
 public:
  static constexpr std::string_view kId = "shared";

  static std::shared_ptr<SharedLibraryProvider> create(std::shared_ptr<AssetCatalog> catalog,
                                                       std::filesystem::path library);

  SharedLibraryProvider(std::shared_ptr<AssetCatalog> catalog, std::filesystem::path library);

  const std::filesystem::path& library() const { return library_; }
  // Unsupported until the scan is built.
  Result<ImportScanReport, AssetError> scan_library() const;
  const SharedLibraryProvider* as_shared_library() const override { return this; }

 private:
  std::filesystem::path library_;
};

}  // namespace corvelin
