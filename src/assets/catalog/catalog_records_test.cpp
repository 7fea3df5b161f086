/*
 * Checks the catalogue's licence, usage, pinning and import-folder operations against a real
 * database file. Each test opens its own CatalogFile, then stores records through the catalogue
 * or, for values its methods would not write, through raw SQL, and reads them back. Hand-built
 * SQLRow objects take the row readers through missing and mistyped columns without a database.
 * Tests that depend on the fallback date set file.now or pass the date in.
 */
#include "assets/catalog/catalog_records.h"

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "assets/catalog/asset_catalog.h"
#include "assets/catalog/testing/catalog_test_support.h"

namespace corvelin {
namespace {

using testing_assets::CatalogFile;

// The class is set to something other than unknown, the readers' fallback, so a class lost on the
// way to the file and back would show up in a comparison.
AssetLicence licence(std::string name, double captured) {
  AssetLicence l;
  l.name = std::move(name);
  l.licence_class = LicenceClass::creditNeeded;
  l.captured_at = Date{captured};
  return l;
}

// The media id serves as a label by which the usage test tells the rows apart once they are
// sorted.
AssetUsage use(std::string asset, std::string project, double when, std::string media) {
  AssetUsage u = AssetUsage::create(std::move(asset), std::move(project));
  u.used_at = Date{when};
  u.media_id = std::move(media);
  return u;
}

TEST(CatalogLicenceTest, NewestRecordWinsAndOfEqualDatesTheOneStoredLast) {
  CatalogFile file("catalog-licences");
  auto catalog = file.open();
  ASSERT_TRUE(catalog);
  // Licences are stored and looked up by asset id alone: no asset row is ever added in this test.
  EXPECT_EQ(catalog->licence_for("a:1").value(), std::nullopt);

  AssetLicence full = licence("CC BY 4.0", 200);
  full.spdx = "CC-BY-4.0";
  full.url = "https://example.org/licence";
  full.text = "text";
  full.holder = "holder";
  full.credit_line = "Photo by someone";
  full.certificate = "cert";
  full.source_url = "https://example.org/a";
  full.notes = "notes";
  ASSERT_TRUE(catalog->add_licence(licence("old", 100), "a:1"));
  ASSERT_TRUE(catalog->add_licence(full, "a:1"));
  // Captured later than the rest but for another asset, so it would win if the lookup did not
  // filter by asset.
  ASSERT_TRUE(catalog->add_licence(licence("other asset", 900), "a:2"));
  EXPECT_EQ(catalog->licence_for("a:1").value(), full) << "every field comes back";

  ASSERT_TRUE(catalog->add_licence(licence("same time, later", 200), "a:1"));
  EXPECT_EQ(catalog->licence_for("a:1").value()->name, "same time, later");
  // The dates stored for a:1 are now 100, 200, 200 and 150. The two at 200 lead, and the later
  // stored of them wins; being stored last does not help the 150.
  ASSERT_TRUE(catalog->add_licence(licence("captured earlier, stored last", 150), "a:1"));
  EXPECT_EQ(catalog->licence_for("a:1").value()->name, "same time, later");
  // Capturing the same record again stores a second row.
  ASSERT_TRUE(catalog->add_licence(full, "a:1"));
  // Five rows for a:1: the old one, the full one twice, the one of equal time and the one captured
  // earlier. The row of a:2 is not counted.
  EXPECT_EQ(file.number("SELECT COUNT(*) AS n FROM licences WHERE asset_id = 'a:1'"), 5);
}

TEST(CatalogLicenceTest, UnreadableRowValuesTakeTheirFallbacks) {
  CatalogFile file("catalog-licence-rows");
  auto catalog = file.open();
  ASSERT_TRUE(catalog);
  // Raw SQL is needed here because add_licence writes the class as a word of the enum and so could
  // not store this one. The first address has a space in its host.
  file.execute(
      "INSERT INTO licences (asset_id, name, spdx, licence_class, url, text, credit_line, source_url, captured_at) "
      "VALUES ('a:1', 'Kept', 42, 'noSuchClass', 'http://bad host/x', NULL, 'credit', 'https://ok.example/a', 50)");
  const AssetLicence read = catalog->licence_for("a:1").value().value();
  EXPECT_EQ(read.name, "Kept");
  EXPECT_EQ(read.spdx, "42") << "an integer reads as its text";
  EXPECT_EQ(read.licence_class, LicenceClass::unknown);
  EXPECT_EQ(read.url, std::nullopt);
  EXPECT_EQ(read.text, std::nullopt);
  EXPECT_EQ(read.credit_line, "credit");
  EXPECT_EQ(read.source_url, "https://ok.example/a");
  // The 50 went in without date_value, so the offset that reading takes off shows in the result.
  EXPECT_EQ(read.captured_at, Date{50 - Date::unix_offset});

  // Rows as a damaged or foreign file may hold them: NULLs and wrong types.
  file.now = Date{777};
  // The integer 3 must not be taken for the enum's value of that number: the class is looked up by
  // word only.
  const SQLRow bare({{"name", SQLValue::null()},
                     {"licence_class", SQLValue::integer(3)},
                     {"url", SQLValue::blob("\xFF")},
                     {"captured_at", SQLValue::text("yesterday")}});
  const AssetLicence fallback = asset_catalog::licence_from(bare, Date{777});
  EXPECT_EQ(fallback.name, "");
  EXPECT_EQ(fallback.licence_class, LicenceClass::unknown);
  EXPECT_EQ(fallback.url, std::nullopt);
  EXPECT_EQ(fallback.captured_at, Date{777});
}

TEST(CatalogUsageTest, ProjectUsesInTimeThenStoredOrder) {
  CatalogFile file("catalog-usage");
  auto catalog = file.open();
  ASSERT_TRUE(catalog);
  // Stored first yet expected second: its time of 300 comes after the 100 stored next, and it
  // precedes the other 300 because it was stored earlier.
  AssetUsage with_paths = use("a:1", "p1", 300, "m-first");
  with_paths.project_path = "/projects/one";
  with_paths.media_path = "assets/music/a.m4a";
  ASSERT_TRUE(catalog->record_usage(with_paths));
  ASSERT_TRUE(catalog->record_usage(use("a:2", "p1", 100, "m-early")));
  ASSERT_TRUE(catalog->record_usage(use("a:3", "p1", 300, "m-second")));
  ASSERT_TRUE(catalog->record_usage(use("a:4", "p2", 50, "m-other")));

  const std::vector<AssetUsage> uses = catalog->usage_for_project("p1").value();
  std::vector<std::string> order;
  for (const AssetUsage& u : uses) order.push_back(*u.media_id);
  EXPECT_EQ(order, (std::vector<std::string>{"m-early", "m-first", "m-second"}));
  EXPECT_EQ(uses[1], with_paths);
  EXPECT_TRUE(catalog->usage_for_project("none").value().empty());

  // The ids and the date are not NULL here but missing from the row altogether, and they take the
  // same fallbacks.
  const AssetUsage bare = asset_catalog::usage_from(SQLRow({{"media_id", SQLValue::null()}}), Date{5});
  EXPECT_EQ(bare.asset_id, "");
  EXPECT_EQ(bare.project_id, "");
  EXPECT_EQ(bare.media_id, std::nullopt);
  EXPECT_EQ(bare.used_at, Date{5});
}

TEST(CatalogPinnedTest, FavouritesAndUsedAssetsOnceEachEvenAfterRemoval) {
  CatalogFile file("catalog-pinned");
  auto catalog = file.open();
  ASSERT_TRUE(catalog);
  EXPECT_TRUE(catalog->pinned_ids().value().empty());

  Asset used = Asset::create("sounds", "1", AssetKind::sfx, "boom");
  Asset favourite = Asset::create("sounds", "2", AssetKind::sfx, "bang");
  ASSERT_TRUE(catalog->upsert(used));
  ASSERT_TRUE(catalog->upsert(favourite));
  // Marks both assets straight in the table. With the two uses below, sounds:1 stands in three
  // rows and must still come out once.
  file.execute("INSERT INTO favourites (asset_id, added_at) VALUES ('sounds:2', 0), ('sounds:1', 0)");
  ASSERT_TRUE(catalog->record_usage(use("sounds:1", "p", 1, "m1")));
  ASSERT_TRUE(catalog->record_usage(use("sounds:1", "q", 2, "m2")));
  EXPECT_EQ(catalog->pinned_ids().value(), (std::set<std::string>{"sounds:1", "sounds:2"}));

  // The two removals differ in one thing: sounds:1 has usage rows, which outlive the asset, while
  // sounds:2 had only its mark.
  ASSERT_TRUE(catalog->remove("sounds:1"));
  ASSERT_TRUE(catalog->remove("sounds:2"));
  EXPECT_EQ(catalog->pinned_ids().value(), (std::set<std::string>{"sounds:1"}))
      << "a removed asset that was used stays pinned; its favourite mark went with it";
}

TEST(CatalogImportFoldersTest, ListedByNameAndStampedByScans) {
  CatalogFile file("catalog-import-folders");
  auto catalog = file.open();
  ASSERT_TRUE(catalog);
  // One folder never scanned, one scanned, and one whose added_at is text that gives no date. They
  // are inserted out of name order, so the listing has to sort them.
  file.execute(
      "INSERT INTO import_folders (id, path, name, added_at, last_scan) VALUES "
      "('f1', '/m/b', 'beta', 10, NULL), ('f2', '/m/a', 'Alpha', 20, 30), ('f3', '/m/g', 'gamma', 'soon', NULL)");
  // Set before the listing, because import_folders reads the clock on each call and the third
  // folder's date falls back to it.
  file.now = Date{4242};
  auto folders = catalog->import_folders().value();
  ASSERT_EQ(folders.size(), 3u);
  EXPECT_EQ(folders[0].name, "Alpha");
  EXPECT_EQ(folders[0].last_scan, Date{30 - Date::unix_offset});
  EXPECT_EQ(folders[1], (AssetCatalogImportFolderRecord{"f1", "/m/b", "beta", Date{10 - Date::unix_offset}, {}}));
  EXPECT_EQ(folders[2].added_at, Date{4242}) << "an unreadable date is now";

  ASSERT_TRUE(catalog->record_import_folder_scan("f1", Date{500}));
  // Succeeds although no folder has this id; the checks below show that it neither stamped another
  // folder nor added one.
  ASSERT_TRUE(catalog->record_import_folder_scan("no such folder", Date{600}));
  folders = catalog->import_folders().value();
  // The index still means f1, since the order goes by name and a scan does not change it.
  EXPECT_EQ(folders[1].last_scan, Date{500});
  EXPECT_EQ(folders[0].last_scan, Date{30 - Date::unix_offset});
  EXPECT_EQ(folders[2].last_scan, std::nullopt);
  EXPECT_EQ(file.number("SELECT COUNT(*) AS n FROM import_folders"), 3);

  const AssetCatalogImportFolderRecord made = AssetCatalogImportFolderRecord::create("shared", "/s", "Shared");
  EXPECT_EQ(made.last_scan, std::nullopt);
  EXPECT_EQ(file.number("SELECT COUNT(*) AS n FROM import_folders"), 3) << "made in memory only";
}

TEST(CatalogRecordsTest, FailingStatementsAreCatalogErrors) {
  CatalogFile file("catalog-records-errors");
  auto catalog = file.open();
  ASSERT_TRUE(catalog);
  // Dropped only after opening, so that the catalogue starts with its full set of tables and the
  // later statements fail when run.
  file.execute("DROP TABLE usage");
  const auto used = catalog->record_usage(use("a:1", "p", 1, "m"));
  ASSERT_FALSE(used);
  EXPECT_TRUE(std::holds_alternative<AssetError::Catalog>(used.error().value));
  EXPECT_FALSE(catalog->usage_for_project("p"));
  // The favourites table is still there, but the union reads both tables, so losing one fails the
  // whole query instead of giving a partial set.
  EXPECT_FALSE(catalog->pinned_ids());
}

}  // namespace
}  // namespace corvelin
