/*
 * Writes licence, usage and import-folder records to the catalogue database and turns its rows
 * back into records. Values pass through text_or_null and date_value on the way in; on the way out
 * the row readers undo this and put a fallback where a column yields nothing usable. Each
 * AssetCatalog method here holds mutex_ while its statement runs, and a failed statement comes
 * back as the Result's error. Methods that return dated records take the fallback date from
 * clock_().
 */
#include "assets/catalog/catalog_records.h"

#include <mutex>

#include "assets/catalog/asset_catalog.h"
#include "core/json/enum_words.h"
#include "media/io/net/url_text.h"

namespace corvelin {
namespace {

SQLValue text_or_null(const std::optional<std::string>& text) {
  return text ? SQLValue::text(*text) : SQLValue::null();
}

// Dates are stored with Date::unix_offset added and read back with it taken off, so a stored 50 is
// Date{50 - Date::unix_offset}. A date bound without this step would come back shifted by the
// offset.
SQLValue date_value(Date date) { return SQLValue::real(date.seconds + Date::unix_offset); }

// A NULL and a refused address look the same to the caller: a malformed address costs the licence
// that one field, not the whole record.
std::optional<std::string> url_in(const SQLRow& row, std::string_view column) {
  const std::optional<std::string> text = row.string(column);
  if (!text) return std::nullopt;
  return net::url_from_string(*text);
}

// The twelve placeholders are filled by position, so this column list and the value list in
// add_licence must change together.
constexpr std::string_view kInsertLicence =
    "INSERT INTO licences (asset_id, name, spdx, licence_class, url, text, holder, credit_line, certificate, "
    "source_url, notes, captured_at)\n"
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

}  // namespace

AssetCatalogImportFolderRecord AssetCatalogImportFolderRecord::create(std::string id, std::string path,
                                                                      std::string name) {
  // Filled by position: id, path and name are all strings, so reordering the struct's fields would
  // swap them without a compile error.
  return AssetCatalogImportFolderRecord{std::move(id), std::move(path), std::move(name), Date::now(), std::nullopt};
}

namespace asset_catalog {

AssetLicence licence_from(const SQLRow& row, Date now) {
  AssetLicence licence;
  licence.name = row.string("name").value_or(std::string());
  licence.spdx = row.string("spdx");
  const std::optional<std::string> word = row.string("licence_class");
  licence.licence_class = word ? from_word<LicenceClass>(*word).value_or(LicenceClass::unknown) : LicenceClass::unknown;
  licence.url = url_in(row, "url");
  licence.text = row.string("text");
  licence.holder = row.string("holder");
  licence.credit_line = row.string("credit_line");
  licence.certificate = row.string("certificate");
  licence.source_url = url_in(row, "source_url");
  licence.notes = row.string("notes");
  // This only fills the returned record. Which row counts as newest was already settled by the
  // stored value, in the ORDER BY of licence_for.
  licence.captured_at = row.date("captured_at").value_or(now);
  return licence;
}

AssetUsage usage_from(const SQLRow& row, Date now) {
  AssetUsage usage;
  usage.asset_id = row.string("asset_id").value_or(std::string());
  usage.project_id = row.string("project_id").value_or(std::string());
  usage.project_path = row.string("project_path");
  usage.media_id = row.string("media_id");
  usage.media_path = row.string("media_path");
  usage.used_at = row.date("used_at").value_or(now);
  return usage;
}

AssetCatalogImportFolderRecord import_folder_from(const SQLRow& row, Date now) {
  AssetCatalogImportFolderRecord record;
  record.id = row.string("id").value_or(std::string());
  record.path = row.string("path").value_or(std::string());
  record.name = row.string("name").value_or(std::string());
  record.added_at = row.date("added_at").value_or(now);
  // No fallback here, unlike added_at: an unreadable scan date leaves the folder looking never
  // scanned.
  record.last_scan = row.date("last_scan");
  return record;
}

}  // namespace asset_catalog

// Adds a row and leaves earlier ones in place, so a correction is made by storing a newer record.
Result<void, AssetError> AssetCatalog::add_licence(const AssetLicence& licence, std::string_view asset_id) {
  const std::lock_guard lock(mutex_);
  return connection_.run(
      kInsertLicence, {SQLValue::text(std::string(asset_id)), SQLValue::text(licence.name), text_or_null(licence.spdx),
                       SQLValue::text(std::string(word_of(licence.licence_class))), text_or_null(licence.url),
                       text_or_null(licence.text), text_or_null(licence.holder), text_or_null(licence.credit_line),
                       text_or_null(licence.certificate), text_or_null(licence.source_url), text_or_null(licence.notes),
                       date_value(licence.captured_at)});
}

Result<std::optional<AssetLicence>, AssetError> AssetCatalog::licence_for(std::string_view asset_id) {
  const std::lock_guard lock(mutex_);
  const std::vector<SQLRow> rows =
      TRY(connection_.query("SELECT * FROM licences WHERE asset_id = ? ORDER BY captured_at DESC, id DESC LIMIT 1",
                            {SQLValue::text(std::string(asset_id))}));
  // Having no licence is a success that holds an empty optional; a failed query has already
  // returned its error through TRY.
  if (rows.empty()) return std::optional<AssetLicence>();
  return std::optional<AssetLicence>(asset_catalog::licence_from(rows.front(), clock_()));
}

Result<void, AssetError> AssetCatalog::record_usage(const AssetUsage& usage) {
  const std::lock_guard lock(mutex_);
  return connection_.run(
      "INSERT INTO usage (asset_id, project_id, project_path, media_id, media_path, used_at) VALUES (?, ?, ?, ?, ?, ?)",
      {SQLValue::text(usage.asset_id), SQLValue::text(usage.project_id), text_or_null(usage.project_path),
       text_or_null(usage.media_id), text_or_null(usage.media_path), date_value(usage.used_at)});
}

Result<std::vector<AssetUsage>, AssetError> AssetCatalog::usage_for_project(std::string_view project_id) {
  const std::lock_guard lock(mutex_);
  const std::vector<SQLRow> rows = TRY(connection_.query(
      "SELECT * FROM usage WHERE project_id = ? ORDER BY used_at, id", {SQLValue::text(std::string(project_id))}));
  // Read once, so that all rows without a readable date get the same time.
  const Date now = clock_();
  std::vector<AssetUsage> uses;
  uses.reserve(rows.size());
  for (const SQLRow& row : rows) uses.push_back(asset_catalog::usage_from(row, now));
  return uses;
}

// The rows are declared outside the inner block so that they outlive the lock, which is held for
// the query alone; building the set touches no shared state.
Result<std::set<std::string>, AssetError> AssetCatalog::pinned_ids() {
  std::vector<SQLRow> rows;
  {
    const std::lock_guard lock(mutex_);
    rows = TRY(connection_.query("SELECT asset_id FROM favourites UNION SELECT asset_id FROM usage", {}));
  }
  std::set<std::string> ids;
  for (const SQLRow& row : rows) {
    // A row whose asset_id is NULL pins nothing and is skipped.
    if (auto id = row.string("asset_id")) ids.insert(std::move(*id));
  }
  return ids;
}

Result<std::vector<AssetCatalogImportFolderRecord>, AssetError> AssetCatalog::import_folders() {
  const std::lock_guard lock(mutex_);
  // NOCASE lists "alpha" before "Zoo", where a plain byte comparison would put the capital first.
  // Folders whose names compare equal have no fixed order between them.
  const std::vector<SQLRow> rows =
      TRY(connection_.query("SELECT * FROM import_folders ORDER BY name COLLATE NOCASE", {}));
  const Date now = clock_();
  std::vector<AssetCatalogImportFolderRecord> folders;
  folders.reserve(rows.size());
  for (const SQLRow& row : rows) folders.push_back(asset_catalog::import_folder_from(row, now));
  return folders;
}

// An id that matches no folder changes no row and still succeeds, so success does not prove that
// the folder exists.
Result<void, AssetError> AssetCatalog::record_import_folder_scan(std::string_view folder_id, Date when) {
  const std::lock_guard lock(mutex_);
  return connection_.run("UPDATE import_folders SET last_scan = ? WHERE id = ?",
                         {date_value(when), SQLValue::text(std::string(folder_id))});
}

}  // namespace corvelin
