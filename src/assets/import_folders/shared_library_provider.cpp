/*
 * Runs the import-folder scan over a single shared library folder by supplying its own set of
 * folder rules. The scan asks those rules for the folder's record, the paths to skip, the licence
 * note and the provider id, then hands them the assets to save. Provider and rules share one
 * library handle, and the folder's record is built from the library's path whenever it is needed
 * instead of being stored. scan_library checks that the folder exists before it enters the common
 * scan.
 */
#include "assets/import_folders/shared_library_provider.h"

#include <system_error>

#include <fmt/format.h>

#include "assets/catalog/asset_catalog.h"
#include "core/files/project_folder.h"

namespace corvelin {
namespace {

namespace fs = std::filesystem;

// Leading, trailing and doubled slashes leave no empty pieces: "Music//Loops/" gives "Music" and
// "Loops", and an empty text gives none.
std::vector<std::string> nonempty_pieces(std::string_view text) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t slash = text.find('/', start);
    if (slash == std::string_view::npos) slash = text.size();
    if (slash > start) pieces.emplace_back(text.substr(start, slash - start));
    start = slash + 1;
  }
  return pieces;
}

std::string lowered(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

ProviderRules shared_rules() {
  ProviderRules rules;
  rules.notes = {
      fmt::format("Files in your {} folder, used where they are: projects refer to them, and archiving copies them in.",
                  SharedLibrary::kFolderName),
      "A vantle-licence.json in a file's folder, or any folder above it, says what it may be used for."};
  return rules;
}

}  // namespace

AssetCatalogImportFolderRecord SharedFolderRules::record_for(const fs::path& root) {
  const std::string text = project_folder::path_string(root);
  // The search starts before the last character, so a trailing slash isn't taken as the separator.
  // For "/data/lib/" it starts at index 8 and finds the slash at 5, leaving "lib/", from which the
  // final slash is then dropped.
  const std::size_t slash = text.find_last_of('/', text.size() > 1 ? text.size() - 2 : 0);
  std::string name = slash == std::string::npos ? text : text.substr(slash + 1);
  if (name.ends_with('/')) name.pop_back();
  return AssetCatalogImportFolderRecord::create(std::string(kFolderId), text, name);
}

// A missing folder is still Ready and only adds a message. The error_code overload keeps a failed
// check from throwing.
ProviderStatus SharedFolderRules::status(AssetCatalog&) const {
  const fs::path root = library();
  std::error_code error;
  if (fs::is_directory(root, error)) return {ProviderStatus::Kind::Ready, std::nullopt};
  return {ProviderStatus::Kind::Ready,
          fmt::format("{} isn't there yet; it's made when the library opens", project_folder::path_string(root))};
}

Result<std::optional<AssetCatalogImportFolderRecord>, AssetError> SharedFolderRules::folder_record(
    AssetCatalog&, std::string_view folder_id) const {
  // An empty optional, not an error, marks a foreign id; the scan turns it into its "no longer
  // registered" error.
  if (folder_id != kFolderId) return std::optional<AssetCatalogImportFolderRecord>();
  return std::optional<AssetCatalogImportFolderRecord>(record_for(library()));
}

// The answer is true whenever the write succeeds, so a scan of the library never ends as removed
// midway.
Result<bool, AssetError> SharedFolderRules::save_scan(AssetCatalog& catalog, const std::vector<Asset>& assets,
                                                      std::string_view) const {
  if (auto written = catalog.upsert_many(assets); !written) return unexpected(std::move(written).error());
  return true;
}

Result<void, AssetError> SharedFolderRules::scanned(AssetCatalog&, std::string_view) const { return {}; }

// The nearest note wins: for "Music/Loops" the folders tried are Music/Loops, Music and then the
// root. Starting k at size + 1 lets the decrement in the condition reach 0, which stands for the
// root itself.
std::optional<FolderLicence> SharedFolderRules::licence_note(std::string_view relative_folder,
                                                             const fs::path& root) const {
  const std::vector<std::string> pieces = nonempty_pieces(relative_folder);
  for (std::size_t k = pieces.size() + 1; k-- > 0;) {
    fs::path folder = root;
    for (std::size_t i = 0; i < k; ++i) folder /= pieces[i];
    if (auto licence = FolderLicence::read(folder)) return licence;
  }
  return std::nullopt;
}

std::optional<AssetKind> SharedFolderRules::kind_hint(std::string_view relative_path) const {
  const std::optional<SharedLibraryFolder> folder = SharedLibraryFolder::of(relative_path);
  if (!folder) return std::nullopt;
  switch (folder->value) {
    case SharedLibraryFolder::stickers: return AssetKind::sticker;
    case SharedLibraryFolder::graphics: {
      const std::string lower = lowered(relative_path);
      // Tested before the name, so "logo.svg" gets no hint either.
      if (lower.ends_with(".svg")) return std::nullopt;
      // The whole relative path is searched, so a folder with "logo" in its name makes the
      // pictures below it logos too.
      return lower.find("logo") != std::string::npos ? AssetKind::logo : AssetKind::overlay;
    }
    case SharedLibraryFolder::sound_effects: return AssetKind::sfx;
    case SharedLibraryFolder::music: return AssetKind::music;
    case SharedLibraryFolder::looks: return AssetKind::lut;
    case SharedLibraryFolder::fonts: return AssetKind::font;
    case SharedLibraryFolder::segments: return std::nullopt;
  }
  return std::nullopt;
}

// Only a top-level segments folder is skipped, as a path with a slash is turned away first. Readme
// files are judged by their last path part and so are skipped at any depth.
bool SharedFolderRules::skips(std::string_view relative_path, bool is_folder) const {
  if (is_folder) {
    if (relative_path.find('/') != std::string_view::npos) return false;
    const std::optional<SharedLibraryFolder> folder = SharedLibraryFolder::of(relative_path);
    return folder && folder->value == SharedLibraryFolder::segments;
  }
  const std::size_t slash = relative_path.rfind('/');
  return SharedLibrary::is_readme(slash == std::string_view::npos ? relative_path : relative_path.substr(slash + 1));
}

// The relative path is enough as an id because these rules know only one folder.
std::string SharedFolderRules::provider_id(std::string_view, std::string_view relative_path) const {
  return std::string(relative_path);
}

std::shared_ptr<SharedLibraryProvider> SharedLibraryProvider::create(std::shared_ptr<AssetCatalog> catalog,
                                                                     std::filesystem::path library) {
  auto handle = std::make_shared<SharedLibraryHandle>(library);
  return std::make_shared<SharedLibraryProvider>(std::move(catalog), std::move(handle));
}

// The rules get a copy of the handle before it is moved into `library_`, since the base class is
// initialised before the members.
SharedLibraryProvider::SharedLibraryProvider(std::shared_ptr<AssetCatalog> catalog,
                                             std::shared_ptr<SharedLibraryHandle> library)
    : ImportFolderProvider(std::move(catalog), std::string(kId), "Shared library", shared_rules(),
                           std::make_unique<SharedFolderRules>(library)),
      library_(std::move(library)) {}

// Checking first gives an error that names the shared library, where the common scan would speak
// of an unreadable folder.
Result<ImportScanReport, AssetError> SharedLibraryProvider::scan_library() const {
  const fs::path root = library();
  std::error_code error;
  if (!fs::is_directory(root, error))
    return unexpected(
        AssetError::not_found(fmt::format("the shared library at {}", project_folder::path_string(root))));
  return scan(SharedFolderRules::record_for(root));
}

}  // namespace corvelin
