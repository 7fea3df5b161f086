// One scan of a folder: new files described, changed ones described again, licence changes applied, and the
// assets of vanished files deleted or, when pinned, kept as missing.

#include <sys/stat.h>

#include <limits>
#include <map>
#include <system_error>

#include <fmt/format.h>

#include "assets/catalog/asset_catalog.h"
#include "assets/catalog/catalog_search.h"
#include "assets/files/platform/media_probe.h"
#include "assets/import_folders/folder_asset_facts.h"
#include "assets/import_folders/import_folder_provider.h"
#include "assets/provider/provider_files.h"
#include "core/files/project_folder.h"

namespace corvelin {
namespace {

namespace fs = std::filesystem;

// The signature is filled even when the folder has no note, so every folder has a string to
// compare with the one stored on its assets.
struct CachedLicence {
  std::optional<FolderLicence> licence;
  std::string signature;
};

// Keeps the updated_at the asset had when the catalog was read, because the later replace is made
// conditional on it.
struct Relicensed {
  Asset asset;
  Date old_updated_at;
};

// Gives the extension in lower case without its dot: "take.WAV" gives "wav" and "README" gives an
// empty string. The cast is needed because std::tolower is undefined for negative char values,
// which the bytes of non-ASCII names can be.
std::string lowered_extension(const fs::path& file) {
  std::string ext = file.extension().string();
  if (!ext.empty()) ext.erase(0, 1);
  for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

}  // namespace

// The lambda doesn't run when another call for the same id is already waiting; the queue then
// hands back that call's result.
Result<ImportScanReport, AssetError> ImportFolderProvider::scan(const AssetCatalogImportFolderRecord& record) const {
  return queue_.run(record.id, [&] { return scan_now(record); });
}

// The files are compared first and the changes only collected. Then new and changed assets are
// saved, licence changes applied, leftovers removed and the folder stamped, in that order. An
// error returns at once and leaves the steps already done in place.
Result<ImportScanReport, AssetError> ImportFolderProvider::scan_now(const AssetCatalogImportFolderRecord& given) const {
  AssetCatalog& catalog = *catalog_;
  const std::string& folder_id = given.id;
  // The record is read again because this scan may have waited behind another one, and the folder
  // may have been changed or unregistered by then. Only the id of the given record is used.
  auto current = folder_rules_->folder_record(catalog, folder_id);
  if (!current) return unexpected(std::move(current).error());
  if (!*current)
    return unexpected(AssetError::not_found(fmt::format("import folder {} is no longer registered", folder_id)));
  const AssetCatalogImportFolderRecord record = **current;
  const fs::path root = project_folder::standardized(fs::path(record.path));
  ImportScanReport report = ImportScanReport::create(folder_id);

  std::error_code error;
  // Opened only to test access, so that a missing or unreadable root ends the scan before anything
  // in the catalog is changed.
  fs::directory_iterator probe(root, error);
  if (error) {
    return unexpected(
        AssetError::not_found(fmt::format("can't read {} {}: {}", folder_word(), record.path, error.message())));
  }

  std::map<std::string, CachedLicence> licences;
  // Reads a folder's note at most once per scan, however many files it holds. The returned
  // reference stays valid while other folders are added, since std::map doesn't move its elements.
  const auto licence_of = [&](const std::string& folder) -> const CachedLicence& {
    auto found = licences.find(folder);
    if (found == licences.end()) {
      std::optional<FolderLicence> note = folder_rules_->licence_note(folder, root);
      std::string signature = FolderLicence::signature(note);
      found = licences.emplace(folder, CachedLicence{std::move(note), std::move(signature)}).first;
    }
    return found->second;
  };
  report.licence_missing = !licence_of("").licence;

  AssetQuery query;
  query.providers = {id_};
  // The list must not be cut short: an asset absent from `known` would be counted as added and
  // lose its original added_at.
  query.limit = std::numeric_limits<std::int64_t>::max();
  auto existing = catalog.search(query);
  if (!existing) return unexpected(std::move(existing).error());
  std::map<std::string, Asset> known;
  for (Asset& asset : *existing) {
    if (import_folders::remote_or_empty(asset, "folder") == folder_id && asset.provider == id_)
      known.emplace(asset.provider_id, std::move(asset));
  }
  // Starts with all known assets and shrinks as files claim theirs, so the end of the loop leaves
  // those no file claimed. The pointers lead into `known`, which must stay unchanged until the
  // last loop is done.
  std::map<std::string, const Asset*> remaining;
  for (const auto& [provider_id, asset] : known) remaining.emplace(provider_id, &asset);

  auto pinned = catalog.pinned_ids();
  if (!pinned) return unexpected(std::move(pinned).error());

  std::vector<fs::path> files;
  enumerate(root, root, files, report.problems);

  std::vector<Asset> to_save;
  std::vector<Relicensed> relicensed;
  for (const fs::path& file : files) {
    struct stat info {};
    // lstat doesn't follow links, so a symbolic link fails the regular-file test even when it
    // points to a regular file.
    if (::lstat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;  // gone or replaced meanwhile
    const std::optional<std::string> relative = Paths::relative(root, file);
    if (!relative) continue;
    if (file.filename() == FolderLicence::kFileName || folder_rules_->skips(*relative, false)) continue;
    const std::string ext = lowered_extension(file);
    AssetFormat format = FormatSniffer::from_extension(ext);
    // JSON passes although its extension doesn't settle the format. Its content is checked further
    // down, after the unchanged test, so an unchanged animation isn't opened again.
    if (format == AssetFormat::unknown && ext != "json") {
      report.unsupported.push_back(*relative);
      continue;
    }
    // A raster picture larger than any the library reads is left out: reading its pictures could cost its size.
    if (FormatSniffer::is_raster(format) &&
        static_cast<std::uint64_t>(info.st_size) > media_probe::platform::kLargestProbedPicture) {
      report.too_large.push_back(*relative);
      continue;
    }
    const std::string provider_id = folder_rules_->provider_id(folder_id, *relative);
    // A file of 44144 bytes last modified at second 1700000000 gets "44144-1700000000".
    const std::string signature = fmt::format("{}-{}", std::int64_t(info.st_size), std::int64_t(info.st_mtim.tv_sec));
    const CachedLicence& licence = licence_of(import_folders::folder_of(*relative));
    const std::string original = standardized_path(file);

    const Asset* before = nullptr;
    if (auto found = remaining.find(provider_id); found != remaining.end()) {
      before = found->second;
      remaining.erase(found);
    }
    // An asset marked missing is described again even if its file returns with the same size and
    // time, because only a fresh description drops the mark.
    if (before && import_folders::remote_or_empty(*before, "signature") == signature &&
        !before->remote.contains("missing") && before->files.original == original) {
      if (import_folders::remote_or_empty(*before, "note") == licence.signature) {
        ++report.unchanged;
      } else {
        relicensed.push_back({relicense(*before, licence.licence, licence.signature), before->updated_at});
        ++report.relicensed;
      }
      continue;
    }
    if (ext == "json") {
      if (!FormatSniffer::is_lottie(file)) {
        report.unsupported.push_back(*relative);
        continue;
      }
      format = AssetFormat::lottie;
    }
    Asset asset = describe(file, *relative, format, folder_id, licence.licence);
    asset.remote["signature"] = signature;
    asset.remote["note"] = licence.signature;
    asset.size = std::int64_t(info.st_size);
    // The lookup uses `known` because the entry has already left `remaining`. Carrying added_at
    // over keeps a changed file from looking newly imported.
    if (auto found = known.find(provider_id); found != known.end()) {
      asset.added_at = found->second.added_at;
      ++report.updated;
      report.updated_ids.push_back(found->second.id);
    } else {
      ++report.added;
    }
    to_save.push_back(std::move(asset));
  }

  // A false answer means the folder is gone, so the scan ends before it relicenses or removes
  // anything.
  auto saved = folder_rules_->save_scan(catalog, to_save, folder_id);
  if (!saved) return unexpected(std::move(saved).error());
  if (!*saved) {
    return unexpected(
        AssetError::not_found(fmt::format("{} {} was removed during the scan", folder_word(), record.name)));
  }

  for (const Relicensed& change : relicensed) {
    auto replaced = catalog.replace_if_updated_at(change.asset, change.old_updated_at);
    if (!replaced) return unexpected(std::move(replaced).error());
    // The asset no longer had the updated_at seen at the start, so its licence rows are left alone
    // too.
    if (!*replaced) continue;
    auto stored = catalog.licence_for(change.asset.id);
    if (!stored) return unexpected(std::move(stored).error());
    // New terms are recorded only for assets that already have a licence on record, and only if
    // the terms differ.
    if (!*stored) continue;
    auto fresh = licence(change.asset);
    if (!fresh) return unexpected(std::move(fresh).error());
    if (!fresh->has_same_terms(**stored)) {
      if (auto added = catalog.add_licence(*fresh, change.asset.id); !added)
        return unexpected(std::move(added).error());
    }
  }

  // A folder that couldn't be listed completely must not lose assets.
  if (report.problems.empty()) {
    for (const auto& [provider_id, asset] : remaining) {
      // Both branches count as removed, but only real deletions are listed: one pinned and one
      // unpinned file gone give removed = 2 and a single id.
      if (pinned->contains(asset->id)) {
        Asset missing = *asset;
        missing.remote["missing"] = "1";
        missing.state = AssetState::remote;
        missing.updated_at = Date::now();
        auto replaced = catalog.replace_if_updated_at(missing, asset->updated_at);
        if (!replaced) return unexpected(std::move(replaced).error());
      } else {
        if (auto removed = catalog.remove(asset->id); !removed) return unexpected(std::move(removed).error());
        report.removed_ids.push_back(asset->id);
      }
      ++report.removed;
    }
  }

  if (auto stamped = folder_rules_->scanned(catalog, folder_id); !stamped)
    return unexpected(std::move(stamped).error());
  return report;
}

}  // namespace corvelin
