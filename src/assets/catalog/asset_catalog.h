#pragma once
// The library's index of every asset it has seen: one SQLite file ("catalog.sqlite" in the library root)
// with a full-text index kept in step by triggers. One connection sits behind the catalogue's mutex and every
// operation holds it throughout, transactions included; other processes are kept apart by write-ahead
// logging and immediate transactions.

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "assets/asset.h"
#include "assets/asset_error.h"
#include "assets/catalog/catalog_relevance.h"
#include "assets/catalog/sqlite_connection.h"
#include "core/result.h"
#include "core/time/date.h"

namespace corvelin {

struct AssetQuery;
struct AssetLicence;
struct AssetCatalogImportFolderRecord;

class AssetCatalog {
 public:
  // Opens the catalogue at `path`, creating its folders and the file as needed: write-ahead logging and
  // foreign keys on, the schema created when the file has none. Refused for the real library in a test
  // process. `clock` dates merges and stands in for dates a row cannot give.
  static Result<std::shared_ptr<AssetCatalog>, AssetError> create(const std::filesystem::path& path,
                                                                  DateClock clock = Date::clock());

  AssetCatalog(const AssetCatalog&) = delete;
  AssetCatalog& operator=(const AssetCatalog&) = delete;

  const std::filesystem::path& path() const { return path_; }

  // The asset with this id, with its favourite flag and last use; none when no row has it.
  Result<std::optional<Asset>, AssetError> asset(std::string_view id);

  // Writes one row, inserting it or updating the row of its id (which keeps its key, so its full-text
  // entry is replaced rather than added).
  Result<void, AssetError> upsert(const Asset& asset);
  // All rows in one transaction: all or none.
  Result<void, AssetError> upsert_many(const std::vector<Asset>& assets);
  // The rows in one transaction, only while the import folder is registered: false (nothing written) when
  // it is not.
  Result<bool, AssetError> upsert_if_import_folder_exists(std::string_view folder_id, const std::vector<Asset>& assets);
  // A provider's fresh results merged into what is stored, in one transaction; the records as now stored,
  // in the given order. A refresh may rename, retag and re-address an asset, but once its file is fetched
  // the facts read from that file stay.
  Result<std::vector<Asset>, AssetError> merge_remote(const std::vector<Asset>& incoming);
  // Overwrites the row of the asset's id only when its stored updated_at is still `expected`; whether a row
  // changed. A stale date writes nothing.
  Result<bool, AssetError> replace_if_updated_at(const Asset& asset, Date expected);
  // Removes the asset's row and its favourite mark in one transaction; its licence and usage rows stay.
  Result<void, AssetError> remove(std::string_view id);

  // The matching assets in the query's order and page.
  Result<std::vector<Asset>, AssetError> search(const AssetQuery& query);
  // How many assets match, whatever the order and page.
  Result<std::int64_t, AssetError> count(const AssetQuery& query);

  // Stores one more licence record for the asset; earlier ones stay.
  Result<void, AssetError> add_licence(const AssetLicence& licence, std::string_view asset_id);
  // The newest record by capture date, of equal dates the one stored last; none when the asset has none.
  Result<std::optional<AssetLicence>, AssetError> licence_for(std::string_view asset_id);
  Result<void, AssetError> record_usage(const AssetUsage& usage);
  // Every use in the project, oldest first, uses of the same time in the order stored.
  Result<std::vector<AssetUsage>, AssetError> usage_for_project(std::string_view project_id);
  // Every asset that is a favourite or was ever used, also after its row is removed.
  Result<std::set<std::string>, AssetError> pinned_ids();
  // The registered import folders by name, case ignored.
  Result<std::vector<AssetCatalogImportFolderRecord>, AssetError> import_folders();
  // Stamps the folder's last scan; a folder id with no row changes nothing.
  Result<void, AssetError> record_import_folder_scan(std::string_view folder_id, Date when);

  // The tags as the `tags` column holds them: each cut at a NUL, line feeds inside a tag become spaces,
  // blanks are trimmed from both ends, empty tags dropped, the rest joined with line feeds (so a search can
  // look for one with instr).
  static std::string encode_tags(const std::vector<std::string>& tags);
  // The words of what the user typed as a full-text match, or none when it holds no word.
  static std::optional<WordsMatch> fts_words(std::string_view text);
  // Their match expression.
  static std::optional<std::string> fts_expression(std::string_view text);
  static bool is_emoji(std::string_view character);
  static std::vector<std::string> emoji_in(std::string_view text);

 private:
  AssetCatalog(std::filesystem::path path, SQLiteConnection connection, DateClock clock)
      : path_(std::move(path)), connection_(std::move(connection)), clock_(std::move(clock)) {}

  std::filesystem::path path_;
  std::mutex mutex_;
  // Before the connection, which holds a function that fills it.
  RelevanceRanker ranker_;
  SQLiteConnection connection_;
  DateClock clock_;
};

// The statements and row mapping behind the catalogue, for the operations that hold its lock.
namespace asset_catalog {

// The 33 written columns of `assets`, from `id` to `updated_at`, in table order.
// clang-format off
inline constexpr std::array<std::string_view, 33> kColumns = {
    "id", "provider", "provider_id", "kind", "name", "tags", "summary", "duration", "bpm", "musical_key",
    "has_alpha", "width", "height", "size", "sha256", "state", "licence_class", "credit_line", "preview_url",
    "thumbnail_url", "page_url", "remote", "folder", "original_file", "normalised_file", "thumbnail_file",
    "peaks_file", "loudness_lufs", "true_peak", "loudness_range", "popularity", "added_at", "updated_at"
};
// clang-format on

// The asset select without its FROM: every column and the two computed ones, `is_favourite` and
// `last_used`.
inline constexpr std::string_view kSelectList =
    "SELECT a.*,\n"
    "    EXISTS (SELECT 1 FROM favourites f WHERE f.asset_id = a.id) AS is_favourite,\n"
    "    (SELECT MAX(u.used_at) FROM usage u WHERE u.asset_id = a.id) AS last_used";

// "INSERT INTO assets (...) VALUES (?, ...) ON CONFLICT(id) DO UPDATE SET provider = excluded.provider, ...".
const std::string& upsert_sql();
// The asset's 33 values in column order: enumeration words, has_alpha as 0 or 1, dates as seconds since
// 1970, the tag line form, remote as compact JSON (NULL when empty), loudness figures that are not finite
// as -144.0, NULL for absent values.
std::vector<SQLValue> bindings_for(const Asset& asset);
// A row of the asset select as an asset; never fails: unreadable values take fallbacks (an unknown kind is
// an image, an unknown state remote, an unknown licence class unknown, unreadable dates `now`).
Asset asset_from(const SQLRow& row, Date now);
// The asset select for one id, for callers already holding the catalogue's lock.
Result<std::optional<Asset>, AssetError> asset_unlocked(SQLiteConnection& connection, std::string_view id, Date now);

}  // namespace asset_catalog
}  // namespace corvelin
