#pragma once
// The shared library folder as a source of assets used where they lie: one folder ("library") whose top-level
// subfolders hint at kinds, whose licence files cover their folder and everything below, and whose Segments
// folder and read-me files are left out. Its folder may be missing until the library creates it.

#include <filesystem>
#include <memory>
#include <mutex>

#include "assets/import_folders/import_folder_provider.h"
#include "assets/import_folders/scan_queue.h"
#include "assets/shared_library.h"

namespace corvelin {

// The library's root, shared between the provider and its rules; read under the lock.
struct SharedLibraryHandle {
  explicit SharedLibraryHandle(const std::filesystem::path& root) : library(root) {}

  std::mutex mutex;
  SharedLibrary library;

  std::filesystem::path root() {
    std::lock_guard lock(mutex);
    return library.root();
  }
  void move_to(const std::filesystem::path& root) {
    SharedLibrary moved(root);
    std::lock_guard lock(mutex);
    library = std::move(moved);
  }
};

class SharedFolderRules final : public FolderRules {
 public:
  static constexpr std::string_view kFolderId = "library";

  explicit SharedFolderRules(std::shared_ptr<SharedLibraryHandle> library) : library_(std::move(library)) {}

  std::filesystem::path library() const { return library_->root(); }
  // The in-memory record of the library folder: id "library", the root's path text, its last component as name.
  static AssetCatalogImportFolderRecord record_for(const std::filesystem::path& root);

  ProviderStatus status(AssetCatalog& catalog) const override;
  Result<std::optional<AssetCatalogImportFolderRecord>, AssetError> folder_record(
      AssetCatalog& catalog, std::string_view folder_id) const override;
  Result<bool, AssetError> save_scan(AssetCatalog& catalog, const std::vector<Asset>& assets,
                                     std::string_view folder_id) const override;
  // Nothing: the library folder has no row of its own.
  Result<void, AssetError> scanned(AssetCatalog& catalog, std::string_view folder_id) const override;
  // The nearest licence file at or above the file's folder, up to the root.
  std::optional<FolderLicence> licence_note(std::string_view relative_folder,
                                            const std::filesystem::path& root) const override;
  std::optional<AssetKind> kind_hint(std::string_view relative_path) const override;
  bool skips(std::string_view relative_path, bool is_folder) const override;
  std::string provider_id(std::string_view folder_id, std::string_view relative_path) const override;

 private:
  std::shared_ptr<SharedLibraryHandle> library_;
};

class SharedLibraryProvider final : public ImportFolderProvider {
 public:
  static constexpr std::string_view kId = "shared";

  static std::shared_ptr<SharedLibraryProvider> create(std::shared_ptr<AssetCatalog> catalog,
                                                       std::filesystem::path library);

  SharedLibraryProvider(std::shared_ptr<AssetCatalog> catalog, std::shared_ptr<SharedLibraryHandle> library);

  std::filesystem::path library() const { return library_->root(); }
  // Serves another folder from now on (the person chose one); a scan under way keeps the folder it began with.
  void move_to(const std::filesystem::path& root) const { library_->move_to(root); }
  // Fails with NotFound "the shared library at {root}" while the folder doesn't exist.
  Result<ImportScanReport, AssetError> scan_library() const;
  const SharedLibraryProvider* as_shared_library() const override { return this; }

 private:
  std::shared_ptr<SharedLibraryHandle> library_;
};

}  // namespace corvelin
