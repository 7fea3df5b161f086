/*
 * Runs the catalogue against real SQLite files and checks what it returns as well as what it
 * leaves on disk. CatalogFile supplies the path, opens the catalogue, runs raw SQL beside it as
 * another program would, and holds the `now` that dates merges, so a test sets it before merging.
 * Assets go in through the catalogue and are read back through it, through SQL on the file, or as
 * raw bytes and index blocks. The tests move from opening, upgrading and refusing files to stored
 * forms, merging, transactions, large batches, odd text, threads and paths.
 */
#include "assets/catalog/asset_catalog.h"

#include <atomic>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "assets/catalog/catalog_search.h"
#include "assets/catalog/testing/catalog_test_support.h"
#include "assets/catalog/testing/generated_assets.h"
#include "core/files/suite_names.h"
#include "core/files/testing/scratch_home.h"

namespace corvelin {
namespace {

namespace fs = std::filesystem;
using testing_assets::CatalogFile;

// The id is built from provider and provider id, so tune("1", ...) is "sounds:1". Both dates are
// fixed at 1000, which makes a date changed by a merge easy to see.
Asset tune(std::string provider_id, std::string name) {
  Asset a = Asset::create("sounds", std::move(provider_id), AssetKind::music, std::move(name));
  a.added_at = Date{1000};
  a.updated_at = Date{1000};
  return a;
}

// Keeps the order and any repeats, so comparing two of these lists also compares the order of the
// results.
std::vector<std::string> ids_of(const std::vector<Asset>& assets) {
  std::vector<std::string> ids;
  for (const Asset& a : assets) ids.push_back(a.id);
  return ids;
}

// A failed search is recorded as a test failure and gives an empty list, so a test that expects no
// matches cannot pass on an error.
std::vector<std::string> found_ids(AssetCatalog& catalog, std::string text) {
  AssetQuery query;
  query.text = std::move(text);
  query.limit = 100;
  auto found = catalog.search(query);
  EXPECT_TRUE(found) << found.error().to_string();
  return found ? ids_of(*found) : std::vector<std::string>();
}

// A file that is missing also reads as an empty string, so callers that care about the difference
// test for existence separately.
std::string read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_bytes(const fs::path& path, std::string_view bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The full-text index's stored blocks, to see whether a write reached them.
std::string index_blocks(const CatalogFile& file) {
  // Each block is written out as hex next to its id, in id order, so two dumps are equal when the
  // same blocks stand at the same ids. An index rewrite shows up even if searches would still give
  // the same answer.
  const std::vector<SQLRow> rows = file.rows(
      "SELECT group_concat(id || ':' || hex(block), ' ') AS blocks FROM (SELECT id, block FROM "
      "assets_fts_data ORDER BY id)");
  return rows.empty() ? std::string() : rows.front().string("blocks").value_or("");
}

// A catalogue on a fresh file, open for the whole test.
class CatalogOnFile : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so the tests can use catalog_ without
  // checking it.
  void SetUp() override {
    catalog_ = file_.open();
    ASSERT_TRUE(catalog_);
  }

  // Declared before the catalogue, so the fixture lets go of its catalogue pointer before this
  // object is destroyed.
  CatalogFile file_{"catalog"};
  std::shared_ptr<AssetCatalog> catalog_;
};

using AssetCatalogTest = CatalogOnFile;
using AssetCatalogMergeTest = CatalogOnFile;
using AssetCatalogTransactionsTest = CatalogOnFile;

TEST(AssetCatalogSchema, ANewFileGetsTheWholeSchemaOnce) {
  CatalogFile file("catalog-new");
  ASSERT_TRUE(file.open());
  ASSERT_TRUE(fs::exists(file.path()));
  EXPECT_EQ(file.number("SELECT user_version AS n FROM pragma_user_version"), 3);
  EXPECT_EQ(file.rows("PRAGMA journal_mode").front().string("journal_mode"), "wal");
  // Lists the schema's own objects by type. Indexes that SQLite makes by itself have no SQL and
  // drop out, and so do the full-text index's helper tables such as assets_fts_data. The `!` makes
  // each underscore in the pattern literal, since a bare one matches any character.
  const auto names = [&](std::string_view type) {
    std::vector<std::string> found;
    for (const SQLRow& row : file.rows("SELECT name FROM sqlite_schema WHERE type = ? AND sql IS NOT NULL AND "
                                       "NOT (type = 'table' AND name LIKE 'assets!_fts!_%' ESCAPE '!') ORDER BY name",
                                       {SQLValue::text(std::string(type))}))
      found.push_back(row.string("name").value_or(""));
    return found;
  };
  // SQLite adds sqlite_sequence itself as soon as a table uses AUTOINCREMENT, so it belongs in the
  // expected list.
  EXPECT_EQ(names("table"), (std::vector<std::string>{"assets", "assets_fts", "favourites", "import_folders",
                                                      "licences", "sqlite_sequence", "usage"}));
  EXPECT_EQ(names("index"), (std::vector<std::string>{"assets_kind", "assets_provider", "licences_asset", "usage_asset",
                                                      "usage_project"}));
  EXPECT_EQ(names("trigger"),
            (std::vector<std::string>{"assets_fts_delete", "assets_fts_insert", "assets_fts_update"}));
  // The index keeps no copy of the words: it reads them from `assets` through `key`. That ties
  // each index entry to its row's key, which therefore must not change when a row is updated.
  EXPECT_EQ(file.rows("SELECT sql FROM sqlite_schema WHERE name = 'assets_fts'").front().string("sql"),
            "CREATE VIRTUAL TABLE assets_fts USING fts5(\n    name, tags, summary, provider, provider_id, kind,\n"
            "    content = 'assets',\n    content_rowid = 'key',\n    tokenize = 'unicode61 remove_diacritics 2'\n)");

  // Had the schema run again, its IF NOT EXISTS would bring the dropped index back.
  file.execute("DROP INDEX assets_kind");
  // The version is already 3, so this opening leaves the schema alone. With assets_kind still
  // missing, assets_provider comes first by name.
  ASSERT_TRUE(file.open());
  EXPECT_EQ(names("index").front(), "assets_provider");
}

// Version 7 is neither a new file nor an earlier catalogue, so opening succeeds but adds no table
// and leaves the number as it was.
TEST(AssetCatalogSchema, AFileAtAnotherVersionIsTakenAsItIs) {
  CatalogFile file("catalog-version");
  fs::create_directories(file.path().parent_path());
  file.execute("CREATE TABLE other (x); INSERT INTO other VALUES (42); PRAGMA user_version = 7");
  ASSERT_TRUE(file.open());
  EXPECT_EQ(file.number("SELECT user_version AS n FROM pragma_user_version"), 7);
  EXPECT_EQ(file.number("SELECT COUNT(*) AS n FROM sqlite_schema WHERE name != 'other'"), 0);
  EXPECT_EQ(file.number("SELECT x AS n FROM other"), 42);
}

// A catalogue of the first version re-indexed every updated row, one of the second ran its update trigger for
// every update. Opening one replaces that trigger and keeps its rows and index, which then stays in step; a
// file of an earlier version without the trigger is not the catalogue's to change.
TEST(AssetCatalogSchema, AnEarlierVersionFileIsUpgradedInPlace) {
  // Has no condition, so each updated row is taken out of the index and put back. The 'delete' row
  // must carry the old words exactly as they were indexed, because the index has no copy to look
  // them up in.
  constexpr std::string_view kFirstUpdateTrigger =
      "CREATE TRIGGER assets_fts_update AFTER UPDATE ON assets BEGIN\n"
      "    INSERT INTO assets_fts (assets_fts, rowid, name, tags, summary, provider, provider_id, kind)\n"
      "    VALUES ('delete', old.key, old.name, old.tags, old.summary, old.provider, old.provider_id, old.kind);\n"
      "    INSERT INTO assets_fts (rowid, name, tags, summary, provider, provider_id, kind)\n"
      "    VALUES (new.key, new.name, new.tags, new.summary, new.provider, new.provider_id, new.kind);\n"
      "END";
  // Re-indexes only when an indexed value differs. IS NOT treats NULL as a value, so a summary
  // going from NULL to text counts as a change, where != would give NULL and skip it.
  constexpr std::string_view kSecondUpdateTrigger =
      "CREATE TRIGGER assets_fts_update AFTER UPDATE ON assets\n"
      "WHEN old.key IS NOT new.key OR old.name IS NOT new.name OR old.tags IS NOT new.tags\n"
      "    OR old.summary IS NOT new.summary OR old.provider IS NOT new.provider\n"
      "    OR old.provider_id IS NOT new.provider_id OR old.kind IS NOT new.kind\n"
      "BEGIN\n"
      "    INSERT INTO assets_fts (assets_fts, rowid, name, tags, summary, provider, provider_id, kind)\n"
      "    VALUES ('delete', old.key, old.name, old.tags, old.summary, old.provider, old.provider_id, old.kind);\n"
      "    INSERT INTO assets_fts (rowid, name, tags, summary, provider, provider_id, kind)\n"
      "    VALUES (new.key, new.name, new.tags, new.summary, new.provider, new.provider_id, new.kind);\n"
      "END";
  const std::pair<int, std::string_view> earlier[] = {{1, kFirstUpdateTrigger}, {2, kSecondUpdateTrigger}};
  for (const auto& [version, trigger] : earlier) {
    CatalogFile file("catalog-earlier-version");
    {
      // The inner block closes this catalogue before the SQL below swaps its trigger and version
      // number.
      auto made = file.open();
      ASSERT_TRUE(made);
      ASSERT_TRUE(made->upsert_many({tune("1", "Harbour bells"), tune("2", "Night rain")}));
    }
    // Turns the fresh file into an earlier one as far as the upgrade can tell: the old trigger
    // under its old version number, with rows and index already filled.
    file.execute(fmt::format("DROP TRIGGER assets_fts_update; {}; PRAGMA user_version = {}", trigger, version));

    auto catalog = file.open();
    ASSERT_TRUE(catalog);
    EXPECT_EQ(file.number("SELECT user_version AS n FROM pragma_user_version"), 3) << version;
    const std::string replaced =
        file.rows("SELECT sql FROM sqlite_schema WHERE name = 'assets_fts_update'").front().string("sql").value_or("");
    // Naming the columns keeps the trigger from running for statements that set none of them.
    EXPECT_NE(replaced.find("AFTER UPDATE OF key, name, tags, summary, provider, provider_id, kind ON assets"),
              std::string::npos)
        << replaced;
    EXPECT_EQ(found_ids(*catalog, "bells"), std::vector<std::string>{"sounds:1"}) << version;
    // Taken after the upgrade, so the comparison below measures the two writes and not the
    // opening.
    const std::string blocks = index_blocks(file);
    Asset refreshed = tune("2", "Night rain");
    // Popularity is not an indexed column, so the row changes while its words stay the same.
    refreshed.popularity = 0.5;
    ASSERT_TRUE(catalog->upsert(refreshed));
    ASSERT_TRUE(catalog->merge_remote({refreshed}));
    EXPECT_EQ(index_blocks(file), blocks) << "the same words are not indexed again, version " << version;
    ASSERT_TRUE(catalog->upsert(tune("1", "Harbour horns")));
    EXPECT_EQ(found_ids(*catalog, "horns"), std::vector<std::string>{"sounds:1"}) << version;
    // The old word must be gone as well as the new one found; a trigger that only added entries
    // would leave "bells" matching.
    EXPECT_EQ(found_ids(*catalog, "bells"), std::vector<std::string>()) << version;
    EXPECT_TRUE(file.intact()) << version;
    catalog.reset();

    CatalogFile other("catalog-earlier-version-other");
    ASSERT_TRUE(other.open());
    // With no update trigger to replace, opening must keep the earlier version number and leave
    // just the insert and delete triggers.
    other.execute(fmt::format("DROP TRIGGER assets_fts_update; PRAGMA user_version = {}", version));
    ASSERT_TRUE(other.open());
    EXPECT_EQ(other.number("SELECT user_version AS n FROM pragma_user_version"), version);
    EXPECT_EQ(other.number("SELECT COUNT(*) AS n FROM sqlite_schema WHERE type = 'trigger'"), 2) << version;
  }
}

// A file with some assets, checkpointed and closed: its bytes alone hold the whole catalogue.
std::string valid_catalogue_bytes(CatalogFile& file, std::size_t assets) {
  {
    auto catalog = file.open();
    EXPECT_TRUE(catalog);
    // ASSERT macros need a function that returns nothing, so a failed opening is recorded above
    // and left by hand here.
    if (!catalog) return {};
    EXPECT_TRUE(catalog->upsert_many(testing_assets::generated_assets(assets, 5)));
  }
  // Closing the last connection copies the log into the main file and deletes it. A log still
  // present would mean that the bytes read next lack some of the rows.
  EXPECT_FALSE(fs::exists(file.path().string() + "-wal"));
  return read_bytes(file.path());
}

// What may not be made of a file: it is refused with the catalogue's error, and it, its log and its shared
// memory file stay exactly as they were (nothing deleted, recreated or repaired).
TEST(AssetCatalogSchema, DamagedFilesAreRefusedAndLeftAsTheyWere) {
  CatalogFile source("catalog-source");
  const std::string valid = valid_catalogue_bytes(source, 300);
  // Several whole pages are needed for the cuts below to mean anything, and the size must divide
  // by 4096 because the test does its page arithmetic with that number.
  ASSERT_GT(valid.size(), 8u * 4096);
  ASSERT_EQ(valid.size() % 4096, 0u);
  // A fixed seed gives the same damage on each run, so a failing case can be repeated.
  std::mt19937_64 random(11);
  std::string noise(3 * 4096, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  std::string bad_header = valid;
  // The first 100 bytes of an SQLite file are its header; the rest of the first page holds the
  // schema. The two loops damage one and keep the other.
  for (std::size_t i = 0; i < 100; ++i) bad_header[i] = static_cast<char>(random());
  std::string bad_schema_page = valid;
  for (std::size_t i = 100; i < 4096; ++i) bad_schema_page[i] = static_cast<char>(random());

  struct Case {
    std::string label;
    std::string bytes;
    std::optional<std::string> wal;
  };
  // The log made of 'w' bytes has no valid log header, so it holds nothing that SQLite could
  // replay. It is there to show that a refused opening does not delete or rewrite it.
  std::vector<Case> cases = {
      {"random bytes", noise, std::nullopt},
      {"a text file", "catalogue of my records\n", std::nullopt},
      {"a damaged header", bad_header, std::nullopt},
      {"a damaged schema page", bad_schema_page, std::nullopt},
      {"random bytes beside a log", noise, std::string(8192, 'w')},
      {"a cut file beside a log", valid.substr(0, 3 * 4096), std::string(8192, 'w')},
  };
  // Cuts at each page boundary short of the full length, so a file of 10 pages would give 9 cases.
  // The header of such a file is still good, but it promises more pages than there are.
  for (std::size_t pages = 1; pages < valid.size() / 4096; ++pages)
    cases.push_back({"cut after page " + std::to_string(pages), valid.substr(0, pages * 4096), std::nullopt});

  for (const Case& c : cases) {
    CatalogFile file("catalog-damaged");
    write_bytes(file.path(), c.bytes);
    const std::string wal_path = file.path().string() + "-wal";
    const std::string shm_path = file.path().string() + "-shm";
    if (c.wal) write_bytes(wal_path, *c.wal);
    // Called directly and not through file.open(), because the error itself is examined below.
    auto opened = AssetCatalog::create(file.path());
    ASSERT_FALSE(opened) << c.label;
    EXPECT_TRUE(std::holds_alternative<AssetError::Catalog>(opened.error().value)) << c.label;
    EXPECT_TRUE(opened.error().to_string().starts_with("Asset catalogue error: ")) << c.label;
    // Compared inside EXPECT_TRUE so that a failure prints the label and not pages of binary data.
    EXPECT_TRUE(read_bytes(file.path()) == c.bytes) << c.label;
    EXPECT_EQ(fs::exists(wal_path), c.wal.has_value()) << c.label;
    if (c.wal) {
      EXPECT_TRUE(read_bytes(wal_path) == *c.wal) << c.label;
    }
    // Beside a log, SQLite builds the log's shared-memory index to read it; without one it makes nothing.
    if (!c.wal || c.bytes.starts_with(std::string_view("SQLite format 3\0", 16))) {
      EXPECT_EQ(fs::exists(shm_path), c.wal.has_value()) << c.label;
    } else {
      EXPECT_FALSE(fs::exists(shm_path)) << c.label;
    }
  }
}

// SQLite reads a file of no bytes as an empty database at version 0, so it gets the schema like a
// file that did not exist.
TEST(AssetCatalogSchema, AnEmptyFileIsANewCatalogue) {
  CatalogFile file("catalog-empty");
  write_bytes(file.path(), "");
  auto catalog = file.open();
  ASSERT_TRUE(catalog);
  EXPECT_TRUE(catalog->upsert(tune("1", "Fresh start")));
  EXPECT_EQ(found_ids(*catalog, "fresh"), std::vector<std::string>{"sounds:1"});
}

// The file is at version 0, so the schema is attempted and fails on the existing `assets` table,
// which has no `kind`. The version still at 0 and the single schema entry show that the attempt
// was undone as a whole.
TEST(AssetCatalogSchema, AFileOfAnotherSchemaIsRefusedAndKeepsItsTables) {
  CatalogFile file("catalog-foreign");
  fs::create_directories(file.path().parent_path());
  file.execute("CREATE TABLE assets (id TEXT, title TEXT); INSERT INTO assets VALUES ('x', 'mine')");
  auto opened = AssetCatalog::create(file.path());
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error().to_string(), "Asset catalogue error: no such column: kind");
  EXPECT_EQ(file.number("SELECT user_version AS n FROM pragma_user_version"), 0);
  EXPECT_EQ(file.number("SELECT COUNT(*) AS n FROM sqlite_schema"), 1);
  EXPECT_EQ(file.rows("SELECT title FROM assets").front().string("title"), "mine");
}

// A page damaged after the catalogue opened fails the statements that read it, not the catalogue.
TEST(AssetCatalogSchema, ADamagedDataPageFailsOnlyTheStatementsThatMeetIt) {
  CatalogFile file("catalog-page");
  std::string bytes = valid_catalogue_bytes(file, 300);
  // dbstat tells which pages of the file hold rows of `assets`, so the damage can be aimed at data
  // and kept away from the schema and the tree's upper pages.
  const std::vector<SQLRow> leaves =
      file.rows("SELECT pageno FROM dbstat WHERE name = 'assets' AND pagetype = 'leaf' ORDER BY pageno");
  ASSERT_GT(leaves.size(), 2u);
  const std::int64_t page = leaves[leaves.size() / 2].int64("pageno").value_or(0);
  // Pages count from 1, so page 5 starts at byte 4 * 4096 = 16384. Overwriting the whole page also
  // destroys its type byte, which SQLite checks on reading it.
  for (std::size_t i = 0; i < 4096; ++i) bytes[static_cast<std::size_t>(page - 1) * 4096 + i] = '\x5A';
  write_bytes(file.path(), bytes);

  auto catalog = file.open();
  ASSERT_TRUE(catalog);
  AssetQuery everything;
  // Sorting by name over all 300 assets has to read each row, so this search is sure to meet the
  // damaged page.
  everything.sort = AssetSort::name;
  everything.limit = 1000;
  auto scanned = catalog->search(everything);
  ASSERT_FALSE(scanned);
  EXPECT_TRUE(scanned.error().to_string().starts_with("Asset catalogue error: database disk image is malformed in: "))
      << scanned.error().to_string();
  AssetQuery favourites;
  // No asset is marked as a favourite, so this count is answered without needing the damaged rows.
  favourites.favourites_only = true;
  EXPECT_EQ(catalog->count(favourites), 0);
}

// Fills the fields with values that a careless mapping would lose: an empty but present summary, a
// tempo of zero, a negative height and text outside ASCII. The whole asset is then compared at
// once.
TEST_F(AssetCatalogTest, AnAssetReadsBackAsItWasWritten) {
  Asset a = Asset::create("pixabay", "81", AssetKind::sfx, "Door slam");
  a.tags = {"door", "wood", "🚪"};
  a.summary = "";  // present and empty stays present
  a.duration = 1.25;
  a.bpm = 0.0;
  a.musical_key = "C minor";
  a.has_alpha = true;
  a.width = 1920;
  a.height = -1;
  // Fits SQLite's 64-bit integer exactly; a trip through a double would round it.
  a.size = std::numeric_limits<std::int64_t>::max();
  a.sha256 = std::string(64, 'a');
  a.state = AssetState::normalised;
  a.licence_class = LicenceClass::creditNeeded;
  a.credit_line = "Sound by someone";
  a.preview_url = "https://cdn.example.com/p.mp3";
  a.thumbnail_url = "https://cdn.example.com/t.png";
  a.page_url = "https://example.com/sounds/81";
  a.remote = {{"download", "https://example.com/d/81"}, {"author", "ann"}};
  a.files = AssetFiles{"pixabay-81", "original.wav", "normalised.m4a", "thumbnail.png", "peaks.bin"};
  a.loudness = Loudness{-16.5, -1.25, 7.0};
  a.popularity = 0.75;
  // Halves and quarters are exact in binary, so these dates survive the shift to seconds since
  // 1970 and back without rounding.
  a.added_at = Date{123.5};
  a.updated_at = Date{456.25};
  ASSERT_TRUE(catalog_->upsert(a));
  EXPECT_EQ(catalog_->asset(a.id), std::optional<Asset>(a));
  auto other = catalog_->asset("pixabay:82");
  ASSERT_TRUE(other);
  EXPECT_FALSE(other->has_value()) << (*other)->id;

  // The dates in these rows count from 1970, while Date counts from 978307200 seconds later. The
  // uses are therefore at 100 and 50, and the later one must win although it was stored first.
  file_.execute(
      "INSERT INTO favourites VALUES ('pixabay:81', 1.0);"
      "INSERT INTO usage (asset_id, project_id, used_at) VALUES ('pixabay:81', 'p1', 978307300.0);"
      "INSERT INTO usage (asset_id, project_id, used_at) VALUES ('pixabay:81', 'p2', 978307250.0);");
  auto read = catalog_->asset(a.id);
  ASSERT_TRUE(read && *read);
  EXPECT_TRUE((*read)->is_favourite);
  EXPECT_EQ((*read)->last_used, Date{100});
}

TEST_F(AssetCatalogTest, ColumnsHoldTheStoredForms) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  Asset a = tune("1", "Forms");
  // The line feed inside the first tag becomes a space, the ends are trimmed to give "a b", and
  // the empty tag goes, leaving "a b" and "c" joined by a line feed.
  a.tags = {"  a\nb ", "", "c"};
  a.added_at = Date{0};
  a.updated_at = Date{-0.5};
  a.loudness = Loudness{-14.0, inf, nan};
  Asset b = tune("2", "More forms");
  // The last tag is a tab, a no-break space and a line feed. It is blank throughout, so it trims
  // to nothing and is dropped.
  b.tags = {" a b ", "", "c\nd", "\t\xC2\xA0\n"};
  b.remote = {{"download", "https://example.com/x"}};
  ASSERT_TRUE(catalog_->upsert_many({a, b}));
  const std::vector<SQLRow> rows = file_.rows(
      "SELECT tags, remote, typeof(remote) AS remote_type, loudness_lufs, true_peak, loudness_range, added_at, "
      "updated_at, kind, state, licence_class, has_alpha FROM assets ORDER BY id");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].string("tags"), "a b\nc");
  // An empty map is stored as NULL and not as "{}".
  EXPECT_EQ(rows[0].string("remote_type"), "null");
  EXPECT_EQ(rows[0].double_("loudness_lufs"), -14.0);
  EXPECT_EQ(rows[0].double_("true_peak"), -144.0);
  EXPECT_EQ(rows[0].double_("loudness_range"), -144.0);
  // Date{0} is the start of 2001 in UTC, 978307200 seconds after 1970, and a date before it simply
  // gives a smaller number: -0.5 is stored as 978307199.5.
  EXPECT_EQ(rows[0].double_("added_at"), 978307200.0);
  EXPECT_EQ(rows[0].double_("updated_at"), 978307199.5);
  EXPECT_EQ(rows[0].string("kind"), "music");
  EXPECT_EQ(rows[0].string("state"), "remote");
  EXPECT_EQ(rows[0].string("licence_class"), "unknown");
  // Compares the raw value, so the flag has to be stored as an integer and not as text that merely
  // reads as false.
  EXPECT_EQ(*rows[0].find("has_alpha"), SQLValue::integer(0));
  EXPECT_EQ(rows[1].string("tags"), "a b\nc d");
  EXPECT_EQ(rows[1].string("remote"), "{\"download\":\"https://example.com/x\"}");

  auto read = catalog_->asset(a.id);
  ASSERT_TRUE(read && *read);
  EXPECT_EQ((*read)->tags, (std::vector<std::string>{"a b", "c"}));
  EXPECT_TRUE((*read)->remote.empty());
  // What was not finite comes back as -144.0. The infinity and the NaN are lost on purpose, so an
  // asset with such figures does not read back equal to the one written.
  EXPECT_EQ((*read)->loudness, (Loudness{-14.0, -144.0, -144.0}));
  EXPECT_EQ(AssetCatalog::encode_tags({}), "");
  EXPECT_EQ(AssetCatalog::encode_tags({"x", "x"}), "x\nx");  // duplicates stay
  // The length is passed so that the string really contains the NUL; the tag is cut there, which
  // leaves "a".
  EXPECT_EQ(AssetCatalog::encode_tags({std::string("a\0b", 3), "c"}), "a\nc");
}

// Rows that another program wrote, with values of the wrong type or meaning in every column, read with the
// fallbacks and never fail.
TEST_F(AssetCatalogTest, RowsWithWrongValuesReadWithFallbacks) {
  file_.now = Date{5000};
  // Selecting literals gives one row with exactly these types, which the typed columns of the real
  // table might convert on the way in. Columns left out, such as sha256, must be tolerated too.
  const std::vector<SQLRow> rows = file_.rows(
      "SELECT NULL AS id, 7 AS provider, X'FF' AS provider_id, 'song' AS kind, X'C3A9' AS name, 'a\n\nb' AS tags, "
      "3 AS summary, '1.5' AS duration, 'fast' AS bpm, NULL AS musical_key, 'yes' AS has_alpha, 2.9 AS width, "
      "'+12' AS height, '1e3' AS size, 'finished' AS state, 'free' AS licence_class, "
      "'https://a host/x' AS preview_url, 'https://example.com/t.png' AS thumbnail_url, '' AS page_url, "
      "'{\"a\":1}' AS remote, 12 AS folder, NULL AS loudness_lufs, 0.5 AS true_peak, 'soon' AS popularity, "
      "'never' AS added_at, X'00' AS updated_at, 'x' AS is_favourite, 'later' AS last_used");
  ASSERT_EQ(rows.size(), 1u);
  const Asset a = asset_catalog::asset_from(rows.front(), file_.now);
  EXPECT_EQ(a.provider, "7");
  // A blob is accepted as text when its bytes are valid UTF-8: FF is not and gives an empty
  // string, while C3 A9 is and gives the name below.
  EXPECT_EQ(a.provider_id, "");
  // The stored id is NULL, so the id is put together again from the provider "7" and the empty
  // provider id.
  EXPECT_EQ(a.id, "7:");
  EXPECT_EQ(a.kind, AssetKind::image);
  EXPECT_EQ(a.name, "\xC3\xA9");
  // Reading splits at each line feed and keeps the empty piece between two of them, although
  // encode_tags drops empty tags when writing.
  EXPECT_EQ(a.tags, (std::vector<std::string>{"a", "", "b"}));
  EXPECT_EQ(a.summary, "3");
  EXPECT_EQ(a.duration, 1.5);
  EXPECT_EQ(a.bpm, std::nullopt);
  EXPECT_FALSE(a.has_alpha);
  // Whole numbers are read leniently but not freely: 2.9 loses its fraction and '+12' is 12, while
  // '1e3' is refused and leaves the size absent.
  EXPECT_EQ(a.width, 2);
  EXPECT_EQ(a.height, 12);
  EXPECT_EQ(a.size, std::nullopt);
  EXPECT_EQ(a.state, AssetState::remote);
  EXPECT_EQ(a.licence_class, LicenceClass::unknown);
  // An address with a space in its host is dropped, and an empty one counts as absent.
  EXPECT_EQ(a.preview_url, std::nullopt);
  EXPECT_EQ(a.thumbnail_url, "https://example.com/t.png");
  EXPECT_EQ(a.page_url, std::nullopt);
  // The JSON holds a number where the map needs a string, so nothing is taken from it.
  EXPECT_TRUE(a.remote.empty());
  EXPECT_EQ(a.files.folder, "12");
  // The loudness depends on loudness_lufs: with that NULL there is none at all, even though a true
  // peak is present. In the partial row below it is present, and the missing or unreadable figures
  // become 0.0.
  EXPECT_EQ(a.loudness, std::nullopt);
  EXPECT_EQ(a.popularity, std::nullopt);
  EXPECT_EQ(a.added_at, file_.now);
  EXPECT_EQ(a.updated_at, file_.now);
  EXPECT_FALSE(a.is_favourite);
  EXPECT_EQ(a.last_used, std::nullopt);

  const SQLRow partial_loudness =
      file_.rows("SELECT -14 AS loudness_lufs, 'x' AS loudness_range, 'n' AS remote").front();
  const Asset b = asset_catalog::asset_from(partial_loudness, file_.now);
  EXPECT_EQ(b.loudness, (Loudness{-14.0, 0.0, 0.0}));
  EXPECT_EQ(b.tags, std::vector<std::string>());
  EXPECT_TRUE(b.remote.empty());
}

TEST_F(AssetCatalogTest, InvalidUtf8FromAnotherProgramIsReadAndFound) {
  // CAST from a blob to TEXT keeps the bytes unchecked, which is how malformed UTF-8 gets into a
  // text column.
  file_.execute(
      "INSERT INTO assets (id, provider, provider_id, kind, name, tags, state, licence_class, added_at, updated_at) "
      "VALUES ('x:1', 'x', '1', 'music', CAST(X'6272696768FF207461706520' AS TEXT) || 'morning', "
      "CAST(X'C0AF' AS TEXT), 'remote', 'unknown', 0, 0)");
  auto read = catalog_->asset("x:1");
  ASSERT_TRUE(read && *read);
  // Each bad byte becomes one U+FFFD replacement character: one for the FF in the name, two for
  // the C0 AF in the tag.
  EXPECT_EQ((*read)->name, "brigh\xEF\xBF\xBD tape morning");
  EXPECT_EQ((*read)->tags, std::vector<std::string>{"\xEF\xBF\xBD\xEF\xBF\xBD"});
  EXPECT_EQ(found_ids(*catalog_, "morning"), std::vector<std::string>{"x:1"});
  ASSERT_TRUE(catalog_->upsert(**read));  // written back as valid text, its index entry replaced
  EXPECT_EQ(found_ids(*catalog_, "tape"), std::vector<std::string>{"x:1"});
  EXPECT_TRUE(file_.intact());
}

TEST_F(AssetCatalogTest, UpsertKeepsTheRowAndReplacesItsIndexEntry) {
  ASSERT_TRUE(catalog_->upsert(tune("1", "Old harbour")));
  // The key is the rowid under which the index files this row. An upsert that deleted and inserted
  // the row would give it another key.
  const std::optional<std::int64_t> key = file_.number("SELECT key AS n FROM assets");
  Asset renamed = tune("1", "Night train");
  renamed.added_at = Date{2000};
  ASSERT_TRUE(catalog_->upsert(renamed));
  EXPECT_EQ(file_.number("SELECT COUNT(*) AS n FROM assets"), 1);
  EXPECT_EQ(file_.number("SELECT key AS n FROM assets"), key);
  // A plain upsert overwrites added_at as well; merge_remote, in contrast, keeps the stored one.
  EXPECT_EQ(catalog_->asset("sounds:1").value()->added_at, Date{2000});
  EXPECT_EQ(found_ids(*catalog_, "harbour"), std::vector<std::string>());
  EXPECT_EQ(found_ids(*catalog_, "train"), std::vector<std::string>{"sounds:1"});
  EXPECT_TRUE(file_.intact());
}

TEST_F(AssetCatalogTest, ReplaceOnlyWhenNobodyWroteInBetween) {
  Asset a = tune("1", "First");
  // Stored as 978307200.1, where neighbouring doubles lie about 0.0000001 apart, so it does not
  // read back as exactly 0.1. The expected date has to go through the same conversion as the
  // stored one for the two to match.
  a.updated_at = Date{0.1};  // not a whole number of seconds once stored
  ASSERT_TRUE(catalog_->upsert(a));
  Asset b = a;
  b.name = "Second";
  b.updated_at = Date{50};
  EXPECT_EQ(catalog_->replace_if_updated_at(b, Date{0.2}), false);
  EXPECT_EQ(catalog_->asset(a.id).value()->name, "First");
  EXPECT_EQ(catalog_->replace_if_updated_at(b, Date{0.1}), true);
  EXPECT_EQ(catalog_->asset(a.id).value(), std::optional<Asset>(b));
  EXPECT_EQ(found_ids(*catalog_, "second"), std::vector<std::string>{a.id});
  // The same call fails the second time because the row now carries Date{50}. A writer that loses
  // such a race has to read the row again.
  EXPECT_EQ(catalog_->replace_if_updated_at(b, Date{0.1}), false);
  // An id without a row also gives false and must not be inserted, which the row count below
  // confirms.
  EXPECT_EQ(catalog_->replace_if_updated_at(tune("2", "Absent"), Date{1000}), false);
  EXPECT_EQ(file_.number("SELECT COUNT(*) AS n FROM assets"), 1);
}

// The stored asset as a provider first described it, then fetched to `state`; the provider now says
// otherwise about everything.
struct MergeCase {
  AssetState state;
  // Whether the provider's kind, duration, transparency, width, licence class and credit line
  // replace the stored ones.
  bool takes_facts;
};

TEST(AssetCatalogMerge, AProviderRefreshesDescriptionsButNotTheFactsOfAFetchedFile) {
  // The dividing line is the fetched original: remote and preview assets still take the provider's
  // facts, original and normalised ones keep theirs.
  for (const MergeCase c : {MergeCase{AssetState::remote, true}, MergeCase{AssetState::preview, true},
                            MergeCase{AssetState::original, false}, MergeCase{AssetState::normalised, false}}) {
    const std::string label(word_of(c.state));
    CatalogFile file("catalog-merge");
    auto catalog = file.open();
    ASSERT_TRUE(catalog);
    Asset stored = tune("7", "Old name");
    stored.state = c.state;
    stored.tags = {"old"};
    stored.summary = "Stored summary";
    stored.bpm = 90;
    stored.duration = 12.5;
    stored.width = 10;
    stored.licence_class = LicenceClass::noCredit;
    stored.credit_line = "Old credit";
    stored.remote = {{"a", "1"}, {"b", "2"}};
    stored.files.original = "original.wav";
    stored.sha256 = "abc";
    stored.loudness = Loudness{-20, -2, 5};
    stored.popularity = 0.1;
    ASSERT_TRUE(catalog->upsert(stored));
    file.execute("INSERT INTO favourites VALUES ('sounds:7', 1.0)");

    // Summary, credit line and popularity are left unset here, to show what an absent value does
    // to a stored one.
    Asset incoming = Asset::create("sounds", "7", AssetKind::sfx, "New name");
    incoming.tags = {"new"};
    incoming.bpm = 120;
    incoming.duration = 13.0;
    incoming.has_alpha = true;
    incoming.width = 20;
    incoming.licence_class = LicenceClass::creditNeeded;
    incoming.remote = {{"b", "3"}, {"c", "4"}};
    // This state and the added_at below differ from the stored values so that a merge which copied
    // them would be noticed.
    incoming.state = AssetState::remote;
    incoming.added_at = Date{9999};
    file.now = Date{7777};
    auto merged = catalog->merge_remote({incoming});
    ASSERT_TRUE(merged) << merged.error().to_string();
    ASSERT_EQ(merged->size(), 1u);
    const Asset& m = merged->front();
    EXPECT_EQ(catalog->asset("sounds:7"), std::optional<Asset>(m)) << label;

    EXPECT_EQ(m.name, "New name") << label;
    EXPECT_EQ(m.tags, std::vector<std::string>{"new"}) << label;
    EXPECT_EQ(m.summary, "Stored summary") << label;
    EXPECT_EQ(m.bpm, 120) << label;
    // The maps are joined key by key with the provider winning: a stays 1, b goes from 2 to 3, and
    // c is added.
    EXPECT_EQ(m.remote, (std::map<std::string, std::string>{{"a", "1"}, {"b", "3"}, {"c", "4"}})) << label;
    EXPECT_EQ(m.popularity, 0.1) << label;
    EXPECT_EQ(m.state, c.state) << label;
    EXPECT_EQ(m.files.original, "original.wav") << label;
    EXPECT_EQ(m.sha256, "abc") << label;
    EXPECT_EQ(m.loudness, (Loudness{-20, -2, 5})) << label;
    EXPECT_EQ(m.added_at, Date{1000}) << label;
    EXPECT_EQ(m.updated_at, Date{7777}) << label;
    EXPECT_TRUE(m.is_favourite) << label;
    EXPECT_EQ(m.kind, c.takes_facts ? AssetKind::sfx : AssetKind::music) << label;
    EXPECT_EQ(m.duration, c.takes_facts ? 13.0 : 12.5) << label;
    EXPECT_EQ(m.has_alpha, c.takes_facts) << label;
    EXPECT_EQ(m.width, c.takes_facts ? 20 : 10) << label;
    EXPECT_EQ(m.licence_class, c.takes_facts ? LicenceClass::creditNeeded : LicenceClass::noCredit) << label;
    // The credit line goes with the licence class. When the provider's licence is taken, its
    // missing credit clears the old one, unlike the missing summary, which leaves the stored text
    // in place.
    EXPECT_EQ(m.credit_line, c.takes_facts ? std::nullopt : std::optional<std::string>("Old credit")) << label;
  }
}

TEST_F(AssetCatalogMergeTest, NewAssetsAreStoredAsGivenAndDatedOnTheNextMerge) {
  ASSERT_TRUE(catalog_->upsert(tune("2", "Stored")));
  Asset fresh = tune("1", "Fresh");
  fresh.state = AssetState::preview;
  // Differs from the fresh asset's own dates, so stamping a newly inserted record with the clock
  // would break the comparison below.
  file_.now = Date{3000};
  auto first = catalog_->merge_remote({fresh, tune("2", "Stored again")});
  ASSERT_TRUE(first);
  EXPECT_EQ(ids_of(*first), (std::vector<std::string>{"sounds:1", "sounds:2"}));
  EXPECT_EQ(first->front(), fresh);
  EXPECT_EQ(catalog_->asset("sounds:1").value(), std::optional<Asset>(fresh));
  file_.now = Date{4000};
  auto second = catalog_->merge_remote({fresh});
  ASSERT_TRUE(second);
  EXPECT_EQ(second->front().added_at, Date{1000});
  // The second merge finds a stored row, so updated_at now comes from the clock while added_at
  // stays at 1000.
  EXPECT_EQ(second->front().updated_at, Date{4000});
  EXPECT_EQ(second->front().state, AssetState::preview);
}

// A provider answering the same words again changes no index entry, so a repeated search costs a row write
// per asset and not a re-index; a refresh that renames re-indexes its row.
TEST_F(AssetCatalogMergeTest, ARefreshOfTheSameWordsLeavesTheIndexAlone) {
  std::vector<Asset> assets = testing_assets::generated_assets(40, 9);
  ASSERT_TRUE(catalog_->merge_remote(assets));
  const std::string blocks = index_blocks(file_);
  // Neither popularity nor the preview address is indexed, so these refreshes alter rows without
  // altering words.
  for (Asset& a : assets) {
    a.popularity = 7.0;
    a.preview_url = "https://example.com/again/" + a.provider_id;
  }
  file_.now = Date{5000};
  auto refreshed = catalog_->merge_remote(assets);
  ASSERT_TRUE(refreshed);
  EXPECT_EQ(index_blocks(file_), blocks);
  // Proves that the rows were written; unchanged index blocks alone would also fit a merge that
  // did nothing.
  EXPECT_EQ(catalog_->asset(assets[3].id).value()->updated_at, Date{5000});
  EXPECT_EQ(catalog_->asset(assets[3].id).value()->preview_url, "https://example.com/again/g3");

  assets[3].name = "Lighthouse";
  ASSERT_TRUE(catalog_->merge_remote(assets));
  EXPECT_NE(index_blocks(file_), blocks);
  EXPECT_EQ(found_ids(*catalog_, "lighthouse"), std::vector<std::string>{assets[3].id});
  EXPECT_TRUE(file_.intact());
}

// Many records at once, some stored before, one id twice and two ids alike up to a NUL (which SQLite sees as
// one): each comes back as the catalogue then held it, an id met again built on its first record as written.
TEST_F(AssetCatalogMergeTest, ManyRecordsAtOnceMergeAsOneAtATime) {
  std::vector<Asset> stored = testing_assets::generated_assets(150, 4);
  // Assets 0, 4, 8 and so on count as fetched and keep their facts, so both kinds of merge are
  // mixed within the one call.
  for (std::size_t i = 0; i < stored.size(); i += 4) stored[i].state = AssetState::original;
  ASSERT_TRUE(catalog_->upsert_many(stored));
  file_.execute("INSERT INTO favourites VALUES ('pixabay:g0', 0); INSERT INTO favourites VALUES ('shared:g8', 0)");

  // The first 150 ids are already stored and the other 150 are new, which is why the checks below
  // split at 150.
  std::vector<Asset> incoming = testing_assets::generated_assets(300, 8);  // the same ids, other words
  Asset again = incoming[10];
  again.name = "Second telling";
  // Without a summary of its own, this repeat has to inherit "First telling" from the earlier
  // record of the same call, not the summary stored before it.
  again.summary.reset();
  incoming[10].summary = "First telling";
  incoming.push_back(again);
  // The length of 8 keeps the NUL and what follows it. SQLite reads both twin ids as
  // "sounds:twin", so the second must merge into the first and not count as new.
  Asset twin_one = tune(std::string("twin\0one", 8), "Twin one");
  twin_one.summary = "Told once";
  incoming.push_back(twin_one);
  incoming.push_back(tune(std::string("twin\0two", 8), "Twin two"));
  file_.now = Date{6000};
  auto merged = catalog_->merge_remote(incoming);
  ASSERT_TRUE(merged) << merged.error().to_string();
  ASSERT_EQ(merged->size(), incoming.size());

  for (std::size_t i = 0; i < 300; ++i) {
    // Record 10 is returned as it stood before the repeat overwrote it, so it no longer equals the
    // stored row.
    if (i == 10) continue;
    EXPECT_EQ(catalog_->asset((*merged)[i].id).value(), std::optional<Asset>((*merged)[i])) << i;
    EXPECT_EQ((*merged)[i].name, incoming[i].name) << i;
    EXPECT_EQ((*merged)[i].updated_at, i < 150 ? Date{6000} : incoming[i].updated_at) << i;
    if (i < 150) {
      // Relies on the order of AssetState, in which the states before `original` are those without
      // a fetched file.
      const bool takes_facts = stored[i].state < AssetState::original;
      // Even where facts are taken, a duration the provider leaves out does not erase the stored
      // one.
      EXPECT_EQ((*merged)[i].duration, takes_facts && incoming[i].duration ? incoming[i].duration : stored[i].duration)
          << i;
    } else {
      EXPECT_EQ((*merged)[i], incoming[i]) << i;
    }
  }
  EXPECT_TRUE((*merged)[0].is_favourite);
  const Asset& second = (*merged)[300];
  EXPECT_EQ(second.name, "Second telling");
  EXPECT_EQ(second.summary, "First telling");
  EXPECT_EQ(second.added_at, incoming[10].added_at);
  EXPECT_EQ(catalog_->asset(incoming[10].id).value(), std::optional<Asset>(second));
  const Asset& twin = merged->back();
  EXPECT_EQ(twin.id, "sounds:twin");
  EXPECT_EQ(twin.name, "Twin two");
  EXPECT_EQ(twin.summary, "Told once");
  EXPECT_EQ(catalog_->asset("sounds:twin").value(), std::optional<Asset>(twin));
  // 300 different generated ids and one shared twin; the repeat of record 10 adds no row.
  EXPECT_EQ(file_.number("SELECT COUNT(*) AS n FROM assets"), 301);
  EXPECT_EQ(found_ids(*catalog_, "telling"), std::vector<std::string>{incoming[10].id});
  EXPECT_TRUE(file_.intact());
}

TEST(AssetCatalogMerge, TheStarterTagStaysOnce) {
  // The stored tags are "starter" and "logo". A refresh replaces the tags but carries "starter"
  // over: added at the end if the provider left it out, left in place if it is there already.
  // "logo" gets no such care, as the empty list shows.
  const struct {
    std::vector<std::string> incoming;
    std::vector<std::string> merged;
  } cases[] = {
      {{"logo", "brand"}, {"logo", "brand", "starter"}},
      {{"starter", "logo"}, {"starter", "logo"}},
      {{}, {"starter"}},
  };
  for (const auto& c : cases) {
    CatalogFile file("catalog-starter");
    auto catalog = file.open();
    ASSERT_TRUE(catalog);
    Asset stored = tune("1", "Logo");
    stored.tags = {"starter", "logo"};
    ASSERT_TRUE(catalog->upsert(stored));
    Asset incoming = stored;
    incoming.tags = c.incoming;
    auto merged = catalog->merge_remote({incoming});
    ASSERT_TRUE(merged);
    EXPECT_EQ(merged->front().tags, c.merged);
    EXPECT_EQ(catalog->asset("sounds:1").value()->tags, c.merged);
  }
}

// The third of five writes fails (another program's trigger refuses it): nothing of the call stays.
TEST_F(AssetCatalogTransactionsTest, AFailureInTheMiddleWritesNothing) {
  ASSERT_TRUE(catalog_->upsert(tune("1", "Before")));
  // RAISE(ABORT) undoes just the failing statement and leaves a transaction open, so the rows
  // written before it vanish only if the catalogue rolls back.
  file_.execute(
      "CREATE TRIGGER refuse_third BEFORE INSERT ON assets WHEN new.name = 'third' "
      "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  std::vector<Asset> five;
  for (const char* name : {"first", "second", "third", "fourth", "fifth"})
    five.push_back(tune(std::string("n-") + name, name));
  five[0].id = "sounds:1";  // an update of the stored row, rolled back too

  const auto failed = catalog_->upsert_many(five);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().to_string(), "Asset catalogue error: refused in: " + asset_catalog::upsert_sql());
  auto merged = catalog_->merge_remote(five);
  ASSERT_FALSE(merged);
  // Without a registered folder the next call would stop early with false. has_value() tells that
  // apart from the error expected here.
  file_.execute("INSERT INTO import_folders VALUES ('f', '/f', 'F', 0, NULL)");
  EXPECT_FALSE(catalog_->upsert_if_import_folder_exists("f", five).has_value());
  EXPECT_EQ(file_.number("SELECT COUNT(*) AS n FROM assets"), 1);
  EXPECT_EQ(catalog_->asset("sounds:1").value()->name, "Before");
  EXPECT_EQ(found_ids(*catalog_, "first"), std::vector<std::string>());

  // An empty batch is a success and not an error.
  EXPECT_TRUE(catalog_->upsert_many({}));
  // Without the refused record the batch updates sounds:1 and inserts three rows, which makes four
  // in the table.
  five.erase(five.begin() + 2);
  EXPECT_TRUE(catalog_->upsert_many(five));
  EXPECT_EQ(file_.number("SELECT COUNT(*) AS n FROM assets"), 4);
}

// The third of five cannot be bound: SQLite may not take more memory than it holds now and a little more,
// and the third carries a tag of 8 MiB.
TEST_F(AssetCatalogTransactionsTest, ABindFailureInTheMiddleWritesNothing) {
  ASSERT_TRUE(catalog_->upsert(tune("1", "Before")));
  std::vector<Asset> five;
  for (const char* name : {"first", "second", "third", "fourth", "fifth"})
    five.push_back(tune(std::string("n-") + name, name));
  five[0].id = "sounds:1";
  five[2].tags = {std::string(8 << 20, 't')};

  // The limit applies to SQLite in the whole process, and the call returns the one before it. That
  // is put back straight after the upsert, before any assertion can leave the test.
  const sqlite3_int64 unlimited = sqlite3_hard_heap_limit64(sqlite3_memory_used() + (2 << 20));
  const auto failed = catalog_->upsert_many(five);
  sqlite3_hard_heap_limit64(unlimited);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().to_string(),
            "Asset catalogue error: out of memory binding 6 in: " + asset_catalog::upsert_sql());
  EXPECT_EQ(file_.number("SELECT COUNT(*) AS n FROM assets"), 1);
  EXPECT_EQ(catalog_->asset("sounds:1").value()->name, "Before");
  EXPECT_TRUE(catalog_->upsert_many(five));
  EXPECT_EQ(file_.number("SELECT COUNT(*) AS n FROM assets"), 5);
}

// A batch as large as the table is indexed in one pass after its rows are written; the index must read as
// one kept in step row by row: sound, with the same matches in the same order, and later writes indexed again.
TEST(AssetCatalogBulk, ALargeBatchIsIndexedAsRowByRowWritesAre) {
  CatalogFile bulk_file("catalog-bulk"), rows_file("catalog-rows");
  std::shared_ptr<AssetCatalog> bulk = bulk_file.open(), rows = rows_file.open();
  ASSERT_TRUE(bulk && rows);
  // Gives both catalogues the same assets: one in a single call, the other in slices of 100, so
  // 1,500 assets make 15 calls. The end of a slice is capped at the end of the list.
  const auto write = [&](const std::vector<Asset>& assets) {
    ASSERT_TRUE(bulk->upsert_many(assets));
    for (std::size_t i = 0; i < assets.size(); i += 100)
      ASSERT_TRUE(rows->upsert_many(
          std::vector<Asset>(assets.begin() + static_cast<std::ptrdiff_t>(i),
                             assets.begin() + static_cast<std::ptrdiff_t>(std::min(i + 100, assets.size())))));
  };
  const auto same_searches = [&](const char* when) {
    EXPECT_TRUE(bulk_file.intact()) << when;
    // Some of these words match nothing at first: "renamed" appears with the second batch and
    // "late" with the last row. Until then both catalogues must agree that there is no match.
    for (const std::string& text : {std::string(testing_assets::kCommonWord), std::string("sh gl"),
                                    std::string("renamed"), std::string("pixabay"), std::string("late")}) {
      AssetQuery query;
      query.text = text;
      query.limit = 2'000;
      auto in_bulk = bulk->search(query);
      auto in_rows = rows->search(query);
      ASSERT_TRUE(in_bulk && in_rows) << when;
      // Comparing the ids in order checks the ranking too, which could differ if the index held
      // the same words with other statistics.
      EXPECT_EQ(ids_of(*in_bulk), ids_of(*in_rows)) << when << ", " << text;
    }
  };

  std::vector<Asset> assets = testing_assets::generated_assets(1'500, 5);
  write(assets);
  same_searches("into an empty table");
  // As many again: every second one renamed, the rest new.
  for (std::size_t i = 0; i < assets.size(); ++i) {
    if (i % 2 == 0) {
      assets[i].name = "renamed " + assets[i].name;
    } else {
      // The shifted number gives an id outside the first batch, so the second call holds 750
      // updates and 750 inserts, and the index must both replace and add entries.
      assets[i] = testing_assets::generated_asset(10'000 + i, 5);
    }
  }
  write(assets);
  same_searches("updating and adding");

  Asset late = Asset::create("sounds", "late", AssetKind::music, "Late arrival");
  ASSERT_TRUE(bulk->upsert(late));
  ASSERT_TRUE(rows->upsert(late));
  same_searches("one row after the batches");
}

// Triggers of another program on the table still fire for a large batch.
TEST(AssetCatalogBulk, AnotherProgramsTriggerStillRefusesALargeBatch) {
  CatalogFile file("catalog-bulk-refused");
  std::shared_ptr<AssetCatalog> catalog = file.open();
  ASSERT_TRUE(catalog);
  // The refusal comes far into the batch, so many rows are already written when it fails. Neither
  // they nor a half-built index may remain.
  file.execute(
      "CREATE TRIGGER refuse_late BEFORE INSERT ON assets WHEN new.provider_id = 'g1200' "
      "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  EXPECT_FALSE(catalog->upsert_many(testing_assets::generated_assets(1'500, 5)));
  EXPECT_EQ(file.number("SELECT COUNT(*) AS n FROM assets"), 0);
  EXPECT_TRUE(file.intact());
}

TEST_F(AssetCatalogTransactionsTest, ImportFolderWritesNeedARegisteredFolder) {
  // An unregistered folder is a normal answer of false and not an error, so a caller has to look
  // at the value as well as at success.
  EXPECT_EQ(catalog_->upsert_if_import_folder_exists("folder-1", {tune("1", "One")}), false);
  EXPECT_EQ(file_.number("SELECT COUNT(*) AS n FROM assets"), 0);
  file_.execute("INSERT INTO import_folders VALUES ('folder-1', '/music', 'Music', 978307200.0, NULL)");
  EXPECT_EQ(catalog_->upsert_if_import_folder_exists("folder-1", {tune("1", "One"), tune("2", "Two")}), true);
  EXPECT_EQ(file_.number("SELECT COUNT(*) AS n FROM assets"), 2);
}

TEST_F(AssetCatalogTransactionsTest, RemovingAnAssetKeepsItsLicenceAndUsage) {
  ASSERT_TRUE(catalog_->upsert_many({tune("1", "Lighthouse"), tune("2", "Lighthouse keeper")}));
  // These rows name the asset only by its id. The licence and the usage must outlive it, while the
  // favourite mark goes with it.
  file_.execute(
      "INSERT INTO favourites VALUES ('sounds:1', 0);"
      "INSERT INTO licences (asset_id, name, licence_class, captured_at) VALUES ('sounds:1', 'CC0', 'noCredit', 0);"
      "INSERT INTO usage (asset_id, project_id, used_at) VALUES ('sounds:1', 'p', 0);");
  ASSERT_TRUE(catalog_->remove("sounds:1"));
  EXPECT_EQ(catalog_->asset("sounds:1").value(), std::nullopt);
  // The other lighthouse is still found, so removal takes out one index entry and not the shared
  // word.
  EXPECT_EQ(found_ids(*catalog_, "lighthouse"), std::vector<std::string>{"sounds:2"});
  EXPECT_EQ(file_.number("SELECT COUNT(*) AS n FROM favourites"), 0);
  EXPECT_EQ(file_.number("SELECT COUNT(*) AS n FROM licences"), 1);
  EXPECT_EQ(file_.number("SELECT COUNT(*) AS n FROM usage"), 1);
  // Removing an id without a row succeeds, so callers need not check for it first.
  EXPECT_TRUE(catalog_->remove("sounds:404"));
  EXPECT_TRUE(file_.intact());
}

// What reaches the catalogue from outside is stored and found as plain text, or refused; the tables stay.
TEST_F(AssetCatalogTest, HostileTextsAreJustText) {
  // Covers SQL quoting, the operators of the full-text language, a lone quote, a NUL in the middle
  // and a name of over a mebibyte. Values are bound and search text is reduced to words, so none
  // of it is read as syntax.
  const std::string hostile[] = {
      "'; DROP TABLE assets; --",
      "\"quoted\" name; with semicolons;",
      "NEAR(drop table) name:evil ^start \"open",
      "OR AND NOT * ( ) { } : + -",
      std::string("nul\0after", 9),
      "x') OR 1=1 --",
      std::string(1 << 20, 'n') + " tail",
  };
  std::vector<Asset> assets;
  for (std::size_t i = 0; i < std::size(hostile); ++i) {
    Asset a = Asset::create(hostile[i], hostile[i] + std::to_string(i), AssetKind::image, hostile[i]);
    a.tags = {hostile[i], "plain"};
    a.summary = hostile[i];
    a.credit_line = hostile[i];
    a.musical_key = hostile[i];
    a.remote = {{hostile[i], hostile[i]}};
    a.files.folder = hostile[i];
    assets.push_back(std::move(a));
  }
  ASSERT_TRUE(catalog_->upsert_many(assets));
  // Merging the same records again sends the texts through the lookup and update path as well as
  // the insert.
  ASSERT_TRUE(catalog_->merge_remote(assets));
  for (std::size_t i = 0; i < std::size(hostile); ++i) {
    // A text column holds a value up to its first NUL, so the expected text is cut in the same way
    // before comparing.
    const std::string stored = c_string(hostile[i]);
    auto read = catalog_->asset(c_string(assets[i].id));
    ASSERT_TRUE(read && *read) << i;
    EXPECT_EQ((*read)->name, stored) << i;
    EXPECT_EQ((*read)->summary, stored) << i;
    EXPECT_EQ((*read)->files.folder, stored) << i;
    EXPECT_EQ((*read)->remote.begin()->second, hostile[i]) << i;  // inside JSON text a NUL is escaped
    AssetQuery query;
    query.text = hostile[i];
    query.limit = 10;
    auto found = catalog_->search(query);
    ASSERT_TRUE(found) << i << ": " << found.error().to_string();
    // Seven assets exist at most, fewer than the limit of 10, so the page is never cut and its
    // size must equal the count.
    EXPECT_EQ(catalog_->count(query).value_or(-1), static_cast<std::int64_t>(found->size())) << i;
    ASSERT_TRUE(catalog_->remove("missing " + hostile[i]));  // an id that names nothing
  }
  EXPECT_EQ(file_.number("SELECT COUNT(*) AS n FROM assets"), static_cast<std::int64_t>(std::size(hostile)));
  // Matches the first and third texts, which contain both words, one in capitals and one in small
  // letters.
  EXPECT_EQ(found_ids(*catalog_, "drop table").size(), 2u);
  EXPECT_EQ(found_ids(*catalog_, "plain").size(), std::size(hostile));
  EXPECT_TRUE(file_.intact());
}

// Writers and readers on many threads share one catalogue: its lock keeps every transaction whole.
TEST_F(AssetCatalogTest, ThreadsShareOneCatalogue) {
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int batch = 0; batch < 10; ++batch) {
        std::vector<Asset> assets;
        for (int i = 0; i < 10; ++i)
          assets.push_back(tune(std::to_string(t) + "-" + std::to_string(batch) + "-" + std::to_string(i), "Wave"));
        if (!catalog_->upsert_many(assets)) ++failures;
        // Merges a record that was just stored, so it updates a row and adds none to the total.
        if (!catalog_->merge_remote({assets.front()})) ++failures;
        AssetQuery query;
        query.text = "wave";
        query.limit = 5;
        if (!catalog_->search(query) || !catalog_->count(query)) ++failures;
      }
    });
  }
  // The counter and the table are read after the threads have ended, when no write can still be on
  // its way.
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(file_.number("SELECT COUNT(*) AS n FROM assets"), 400);
}

TEST(AssetCatalog, OpeningMakesTheFoldersButRefusesFoldersItCannotMake) {
  CatalogFile file("catalog-folders");
  // A plain file stands where the path needs a folder, so the folders below it cannot be made.
  write_bytes(file.folder() / "blocked", "a file where a folder should be");
  auto opened = AssetCatalog::create(file.folder() / "blocked" / "library" / "catalog.sqlite");
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error().to_string(), "Asset catalogue error: Not a directory");
  EXPECT_TRUE(file.open());
  EXPECT_TRUE(fs::is_directory(file.path().parent_path()));
}

TEST(AssetCatalog, ATestNeverOpensTheRealLibrary) {
  ScratchHome home("catalog-real");
  const fs::path real = SuiteNames::support("Assets") / "catalog.sqlite";
  auto opened = AssetCatalog::create(real);
  ASSERT_FALSE(opened);
  // The refusal is of the Invalid kind and not a Catalog error, which sets it apart from a file
  // that SQLite could not use.
  EXPECT_TRUE(std::holds_alternative<AssetError::Invalid>(opened.error().value));
  // The refusal must come before any folder is made, so not even an empty library folder is left
  // behind.
  EXPECT_FALSE(fs::exists(real.parent_path()));
}

}  // namespace
}  // namespace corvelin
