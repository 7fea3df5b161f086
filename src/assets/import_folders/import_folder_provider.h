#pragma once
// Files the user already has, as assets used where they lie: the registered import folders (provider
// "import") and, through its own rules, the shared library folder. Nothing is downloaded; the catalogue
// learns about the files by scanning a folder, and each folder's licence file says what they may be used for.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assets/catalog/catalog_records.h"
#include "assets/files/format_sniffer.h"
#include "assets/import_folders/folder_licence.h"
#include "assets/import_folders/scan_queue.h"
#include "assets/provider/asset_provider.h"

namespace corvelin {

class AssetCatalog;

// What differs between the folders a provider serves: how it finds its folders, writes a scan, looks up
// licences, hints at kinds, leaves entries out and names its assets.
class FolderRules {
 public:
  virtual ~FolderRules() = default;

  virtual ProviderStatus status(AssetCatalog& catalog) const = 0;
  virtual Result<std::optional<AssetCatalogImportFolderRecord>, AssetError> folder_record(
      AssetCatalog& catalog, std::string_view folder_id) const = 0;
  // Whether the assets were written (false: the folder went away meanwhile).
  virtual Result<bool, AssetError> save_scan(AssetCatalog& catalog, const std::vector<Asset>& assets,
                                             std::string_view folder_id) const = 0;
  virtual Result<void, AssetError> scanned(AssetCatalog& catalog, std::string_view folder_id) const = 0;
  // The licence for files in `relative_folder` ("" for the root itself).
  virtual std::optional<FolderLicence> licence_note(std::string_view relative_folder,
                                                    const std::filesystem::path& root) const = 0;
  virtual std::optional<AssetKind> kind_hint(std::string_view relative_path) const = 0;
  virtual bool skips(std::string_view relative_path, bool is_folder) const = 0;
  virtual std::string provider_id(std::string_view folder_id, std::string_view relative_path) const = 0;
};

// The user's import folders: registered in the catalogue, one licence file at each folder's root, no hints,
// nothing skipped by name, provider ids "{folder id}/{relative path}".
class ImportRules final : public FolderRules {
 public:
  ProviderStatus status(AssetCatalog& catalog) const override;
  Result<std::optional<AssetCatalogImportFolderRecord>, AssetError> folder_record(
      AssetCatalog& catalog, std::string_view folder_id) const override;
  Result<bool, AssetError> save_scan(AssetCatalog& catalog, const std::vector<Asset>& assets,
                                     std::string_view folder_id) const override;
  Result<void, AssetError> scanned(AssetCatalog& catalog, std::string_view folder_id) const override;
  std::optional<FolderLicence> licence_note(std::string_view relative_folder,
                                            const std::filesystem::path& root) const override;
  std::optional<AssetKind> kind_hint(std::string_view relative_path) const override;
  bool skips(std::string_view relative_path, bool is_folder) const override;
  std::string provider_id(std::string_view folder_id, std::string_view relative_path) const override;
};

class ImportFolderProvider : public AssetProvider {
 public:
  static constexpr std::string_view kId = "import";
  // Folders deeper than this below the root are not listed (one problem text says so).
  static constexpr int kMaxDepth = 32;
  // Entries one listing reads before it stops, so a folder holding a huge tree (a whole home folder chosen
  // as the shared library) keeps a scan bounded; one problem text says so, and a scan with problems removes
  // nothing.
  static constexpr std::int64_t kMostEntries = 500000;

  static std::shared_ptr<ImportFolderProvider> create(std::shared_ptr<AssetCatalog> catalog);

  explicit ImportFolderProvider(std::shared_ptr<AssetCatalog> catalog);
  ImportFolderProvider(std::shared_ptr<AssetCatalog> catalog, std::string id, std::string display_name,
                       ProviderRules rules, std::unique_ptr<FolderRules> folder_rules);

  std::string id() const override { return id_; }
  std::string display_name() const override { return display_name_; }
  // Every kind but title and transition.
  std::set<AssetKind> kinds() const override;
  const ProviderRules& rules() const override { return rules_; }
  ProviderCapabilities capabilities() const override { return {}; }
  ProviderStatus status() const override;
  // The file where it lies, while it is still inside its folder.
  Result<FetchedOriginal, AssetError> fetch_original(const Asset& asset,
                                                     const std::filesystem::path& destination) const override;
  // From the licence file that covers the asset's file, else "No licence note".
  Result<AssetLicence, AssetError> licence(const Asset& asset) const override;
  const ImportFolderProvider* as_import_folder() const override { return this; }
  ProviderInfo info() const override { return ProviderInfo::of(*this); }

  const FolderRules& folder_rules() const { return *folder_rules_; }
  // "import folder" for the import folders, "folder" otherwise; for messages.
  std::string folder_word() const;

  // The asset with its folder's licence as it reads now; unchanged when its note still matches.
  Result<Asset, AssetError> applying_current_note(const Asset& asset) const;
  // A copy with the licence's terms, a kind within the same family as the licence or hint wants, and `note`.
  Asset relicense(const Asset& asset, const std::optional<FolderLicence>& licence, const std::string& note) const;

  // Brings the catalogue in line with the folder's files; scans of one folder never overlap.
  Result<ImportScanReport, AssetError> scan(const AssetCatalogImportFolderRecord& record) const;

  // Appends the regular files below `folder` (depth first, each folder's entries in path order) and the
  // problems met, reading at most `most_entries` entries. Hidden entries, packages, symbolic links, devices,
  // FIFOs and sockets are passed over.
  void enumerate(const std::filesystem::path& root, const std::filesystem::path& folder,
                 std::vector<std::filesystem::path>& files, std::vector<std::string>& problems,
                 std::int64_t most_entries = kMostEntries) const;
  // One file as an asset; never fails, facts that can't be read are left out.
  Asset describe(const std::filesystem::path& file, std::string_view relative_path, AssetFormat format,
                 std::string_view folder_id, const std::optional<FolderLicence>& licence) const;
  // Music or sfx from whole words of the text, else by length (over 45 seconds is music).
  static AssetKind audio_kind(std::string_view text, std::optional<double> duration);

 private:
  Result<ImportScanReport, AssetError> scan_now(const AssetCatalogImportFolderRecord& given) const;
  struct Listing;
  void enumerate_below(const std::filesystem::path& folder, int depth, Listing& listing) const;

  ProviderRules rules_;
  std::string id_;
  std::string display_name_;
  std::shared_ptr<AssetCatalog> catalog_;
  std::unique_ptr<FolderRules> folder_rules_;
  mutable ScanQueue queue_;
};

}  // namespace corvelin
