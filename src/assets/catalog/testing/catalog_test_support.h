#pragma once
// For the catalogue's tests: a real catalogue file in a scratch folder with a clock the test sets, and a
// second connection to the same file for looking behind the catalogue's back.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "assets/catalog/asset_catalog.h"
#include "assets/catalog/sqlite_connection.h"
#include "media/io/testing/scratch_folder_test_support.h"

namespace corvelin::testing_assets {

class CatalogFile {
 public:
  explicit CatalogFile(const std::string& name) : folder_(name) {}

  // The file, in a folder below the scratch folder that the catalogue has to make.
  std::filesystem::path path() const { return folder_.path() / "library" / "catalog.sqlite"; }
  const std::filesystem::path& folder() const { return folder_.path(); }

  // The catalogue on the file, its clock reading `now`; a failure fails the test and gives none.
  std::shared_ptr<AssetCatalog> open() {
    auto opened = AssetCatalog::create(path(), [this] { return now; });
    if (!opened) {
      ADD_FAILURE() << opened.error().to_string();
      return nullptr;
    }
    return std::move(opened).value();
  }

  // A plain connection to the same file.
  SQLiteConnection raw() const {
    auto opened = SQLiteConnection::create(path().string());
    EXPECT_TRUE(opened) << opened.error().to_string();
    return std::move(opened).value();
  }

  // The rows of a statement run on a plain connection; a failure fails the test and gives none.
  std::vector<SQLRow> rows(std::string_view sql, const std::vector<SQLValue>& values = {}) const {
    SQLiteConnection connection = raw();
    auto result = connection.query(sql, values);
    EXPECT_TRUE(result) << result.error().to_string();
    return result ? std::move(result).value() : std::vector<SQLRow>();
  }

  // The integer in column "n" of the statement's first row.
  std::optional<std::int64_t> number(std::string_view sql, const std::vector<SQLValue>& values = {}) const {
    const std::vector<SQLRow> found = rows(sql, values);
    if (found.empty()) return std::nullopt;
    return found.front().int64("n");
  }

  void execute(std::string_view sql) const {
    SQLiteConnection connection = raw();
    auto done = connection.execute(sql);
    EXPECT_TRUE(done) << done.error().to_string();
  }

  // Whether both the database and its full-text index pass SQLite's own checks.
  bool intact() const {
    SQLiteConnection connection = raw();
    auto integrity = connection.query("PRAGMA integrity_check", {});
    if (!integrity || integrity->size() != 1 || integrity->front().string("integrity_check") != "ok") return false;
    // With rank 1 the check also compares the index with the assets table it indexes.
    return connection.run("INSERT INTO assets_fts (assets_fts, rank) VALUES ('integrity-check', 1)", {}).has_value();
  }

  Date now{800'000'000};

 private:
  testing_support::ScratchFolder folder_;
};

}  // namespace corvelin::testing_assets
