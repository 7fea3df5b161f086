/*
 * Serves files that stay in the user's own folders as assets, and answers for their licence and
 * whereabouts. The provider leaves to its FolderRules how a folder's record, licence note and kind
 * hint are found; ImportRules does this for the folders registered in the catalogue. An asset is
 * tied to its folder by the remote entries "folder" and "relativePath", while "note" holds the
 * signature of the licence last applied. Comparing that signature with the current one decides
 * whether relicense has to run.
 */
#include "assets/import_folders/import_folder_provider.h"

#include <fmt/format.h>

#include <system_error>

#include "assets/catalog/asset_catalog.h"
#include "assets/import_folders/folder_asset_facts.h"
#include "assets/provider/provider_files.h"
#include "core/json/writer.h"

namespace corvelin {
namespace fs = std::filesystem;
namespace {

// The folder id an asset belongs to: its remote "folder", else the first piece of its provider id.
std::string asset_folder_id(const Asset& asset) {
  if (auto found = asset.remote.find("folder"); found != asset.remote.end()) return found->second;
  // An asset without the remote entry and with provider id "a1b2/Music/Rain.wav" gives "a1b2". An
  // id without any pieces gives "", which callers look up like any other id.
  std::vector<std::string> pieces = split_first_nonempty(asset.provider_id, "/");
  return pieces.empty() ? std::string() : pieces.front();
}

// Whether the path lies inside the root once both have their links resolved.
bool lies_inside_after_links(const fs::path& root, const fs::path& path) {
  // Both sides need resolving: if the root is itself reached through a link, a resolved file would
  // never appear to lie below the unresolved root. canonical fails for a path that doesn't exist,
  // and that counts as outside.
  std::error_code error;
  const fs::path real_root = fs::canonical(root, error);
  if (error) return false;
  const fs::path real = fs::canonical(path, error);
  if (error) return false;
  return Paths::relative(real_root, real).has_value();
}

}  // namespace

ProviderStatus ImportRules::status(AssetCatalog& catalog) const {
  // A failed look-up gives the same answer as an empty list, so the provider stays Ready either
  // way.
  auto folders = catalog.import_folders();
  if (!folders || folders->empty()) return {ProviderStatus::Kind::Ready, "No import folders yet"};
  return {ProviderStatus::Kind::Ready, std::nullopt};
}

Result<std::optional<AssetCatalogImportFolderRecord>, AssetError> ImportRules::folder_record(
    AssetCatalog& catalog, std::string_view folder_id) const {
  auto folders = catalog.import_folders();
  if (!folders) return unexpected(std::move(folders).error());
  // The list is a local copy of the result, so the match can be moved out of it. An unknown id is
  // a success holding nothing; callers must test for the error first and for the empty record
  // second.
  for (AssetCatalogImportFolderRecord& record : *folders) {
    if (record.id == folder_id) return std::optional<AssetCatalogImportFolderRecord>(std::move(record));
  }
  return std::optional<AssetCatalogImportFolderRecord>();
}

Result<bool, AssetError> ImportRules::save_scan(AssetCatalog& catalog, const std::vector<Asset>& assets,
                                                std::string_view folder_id) const {
  // Check and write are left to one catalogue call. Looking the folder up first and writing
  // afterwards would leave a gap in which it could be removed.
  return catalog.upsert_if_import_folder_exists(folder_id, assets);
}

Result<void, AssetError> ImportRules::scanned(AssetCatalog& catalog, std::string_view folder_id) const {
  return catalog.record_import_folder_scan(folder_id, Date::now());
}

std::optional<FolderLicence> ImportRules::licence_note(std::string_view, const fs::path& root) const {
  // The relative folder goes unused because the file at the root covers the whole tree; a licence
  // file in a subfolder has no effect here.
  return FolderLicence::read(root);
}

std::optional<AssetKind> ImportRules::kind_hint(std::string_view) const { return std::nullopt; }

bool ImportRules::skips(std::string_view, bool) const { return false; }

std::string ImportRules::provider_id(std::string_view folder_id, std::string_view relative_path) const {
  // asset_folder_id can get the folder id back as the first piece only while the id itself holds
  // no slash.
  return fmt::format("{}/{}", folder_id, relative_path);
}

std::shared_ptr<ImportFolderProvider> ImportFolderProvider::create(std::shared_ptr<AssetCatalog> catalog) {
  return std::make_shared<ImportFolderProvider>(std::move(catalog));
}

// Passes kId as the id, which folder_word and the missing-licence text in licence() compare
// against to choose their wording.
ImportFolderProvider::ImportFolderProvider(std::shared_ptr<AssetCatalog> catalog)
    : ImportFolderProvider(std::move(catalog), std::string(kId), "Import folders",
                           ProviderRules{std::nullopt,
                                         60,
                                         std::nullopt,
                                         {"Each folder's vantle-licence.json says what its files may be used for."},
                                         0},
                           std::make_unique<ImportRules>()) {}

ImportFolderProvider::ImportFolderProvider(std::shared_ptr<AssetCatalog> catalog, std::string id,
                                           std::string display_name, ProviderRules rules,
                                           std::unique_ptr<FolderRules> folder_rules)
    : rules_(std::move(rules)),
      id_(std::move(id)),
      display_name_(std::move(display_name)),
      catalog_(std::move(catalog)),
      folder_rules_(std::move(folder_rules)) {}

std::set<AssetKind> ImportFolderProvider::kinds() const {
  return {AssetKind::music, AssetKind::sfx,  AssetKind::sticker, AssetKind::overlay, AssetKind::video,
          AssetKind::image, AssetKind::font, AssetKind::icon,    AssetKind::logo,    AssetKind::lut};
}

ProviderStatus ImportFolderProvider::status() const { return folder_rules_->status(*catalog_); }

std::string ImportFolderProvider::folder_word() const { return id_ == kId ? "import folder" : "folder"; }

Result<FetchedOriginal, AssetError> ImportFolderProvider::fetch_original(const Asset& asset, const fs::path&) const {
  const AssetError gone =
      AssetError::not_found(fmt::format("{}: the file has moved or been deleted from its import folder", asset.name));
  if (!asset.files.original) return unexpected(gone);
  const fs::path file(*asset.files.original);
  std::error_code error;
  // This check follows links, so a link put in the file's place passes here and is caught only by
  // the folder check below.
  if (!fs::is_regular_file(file, error)) return unexpected(gone);
  // A link swapped in below the folder must not hand out a file from elsewhere.
  auto record = folder_rules_->folder_record(*catalog_, asset_folder_id(asset));
  // A catalogue failure is passed on as it is, so it isn't mistaken for a deleted file.
  if (!record) return unexpected(std::move(record).error());
  if (!*record || !lies_inside_after_links(fs::path((*record)->path), file)) return unexpected(gone);
  Asset copy = asset;
  return FetchedOriginal::create(std::move(copy), file);
}

Result<AssetLicence, AssetError> ImportFolderProvider::licence(const Asset& asset) const {
  auto record = folder_rules_->folder_record(*catalog_, asset_folder_id(asset));
  if (!record) return unexpected(std::move(record).error());
  std::optional<FolderLicence> note;
  // A folder no longer in the catalogue leaves the note empty and ends in the same "No licence
  // note" answer as a folder without a licence file.
  if (*record) {
    note = folder_rules_->licence_note(
        import_folders::folder_of(import_folders::remote_or_empty(asset, "relativePath")), fs::path((*record)->path));
  }
  AssetLicence licence;
  licence.captured_at = Date::now();
  if (!note) {
    licence.name = "No licence note";
    licence.licence_class = LicenceClass::unknown;
    licence.notes = fmt::format("The {} has no {}. Add one so this asset's terms are on record.",
                                id_ == kId ? "import folder" : "file's folder", FolderLicence::kFileName);
    return licence;
  }
  licence.name = note->licence;
  licence.licence_class = note->licence_class;
  licence.url = note->url;
  // The text is the licence as understood, encoded again: unread keys are gone and defaults are
  // written out.
  licence.text = to_pretty(JsonCodec<FolderLicence>::write(*note));
  licence.holder = note->source;
  licence.credit_line = note->credit;
  licence.certificate = note->certificate;
  licence.source_url = note->url;
  licence.notes = note->notes;
  return licence;
}

Result<Asset, AssetError> ImportFolderProvider::applying_current_note(const Asset& asset) const {
  auto folder = asset.remote.find("folder");
  // Only the remote entry counts here, with no fallback to the provider id. An asset without it,
  // or whose folder is gone, keeps the terms it has.
  if (folder == asset.remote.end()) return asset;
  auto record = folder_rules_->folder_record(*catalog_, folder->second);
  if (!record) return unexpected(std::move(record).error());
  if (!*record) return asset;
  const std::optional<FolderLicence> note = folder_rules_->licence_note(
      import_folders::folder_of(import_folders::remote_or_empty(asset, "relativePath")), fs::path((*record)->path));
  const std::string signature = FolderLicence::signature(note);
  // "none" matches "none" as well, so an asset without a licence isn't stamped with a new
  // updated_at on each call.
  if (import_folders::remote_or_empty(asset, "note") == signature) return asset;
  return relicense(asset, note, signature);
}

Asset ImportFolderProvider::relicense(const Asset& asset, const std::optional<FolderLicence>& licence,
                                      const std::string& note) const {
  Asset copy = asset;
  copy.licence_class = licence ? licence->licence_class : LicenceClass::unknown;
  copy.credit_line = licence ? licence->credit : std::nullopt;
  copy.summary = licence ? std::optional<std::string>("From " + licence->source) : std::nullopt;
  // The licence's kind goes before the hint from the path. It is applied only within one family:
  // an image may become an overlay, but an sfx asked to be an overlay stays an sfx. With no kind
  // wanted, the asset keeps its present one, even if an earlier licence set it.
  const std::optional<AssetKind> wanted =
      licence && licence->kind ? licence->kind
                               : folder_rules_->kind_hint(import_folders::remote_or_empty(asset, "relativePath"));
  if (wanted && ((import_folders::is_visual(*wanted) && import_folders::is_visual(copy.kind)) ||
                 (import_folders::is_sound(*wanted) && import_folders::is_sound(copy.kind))))
    copy.kind = *wanted;
  // The caller must pass the signature of this same licence; a wrong one would make
  // applying_current_note skip a needed change or repeat a finished one.
  copy.remote["note"] = note;
  copy.updated_at = Date::now();
  return copy;
}

}  // namespace corvelin
