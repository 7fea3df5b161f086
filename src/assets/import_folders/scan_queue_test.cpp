/*
 * Tests the scan queue alone with hand-held scan bodies, then whole folder scans against a real
 * folder and catalog. The queue tests start callers on their own threads and use promises to hold
 * a scan open while others arrive. The folder tests share a fixture that registers one folder as
 * "f"; they change its files between scans and compare the report with what the catalog holds.
 * Scans there build on each other, so the order of steps within a test matters.
 */
#include "assets/import_folders/scan_queue.h"

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "assets/catalog/catalog_search.h"
#include "assets/import_folders/import_folder_provider.h"
#include "assets/import_folders/testing/import_folder_test_support.h"

namespace corvelin {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_assets::FolderFixture;

// A scan the test lets finish: it signals when it started and returns once released.
struct HeldScan {
  // `released` is initialised from `release`, so it has to be declared after it.
  std::promise<void> started;
  std::promise<void> release;
  std::shared_future<void> released{release.get_future().share()};
  std::atomic<int> runs{0};

  // The returned function captures `this`, so the HeldScan must outlive the thread that runs it.
  std::function<ScanResult()> body(std::string folder) {
    return [this, folder] {
      // Only the first run signals, because setting a promise twice throws std::future_error.
      if (runs++ == 0) started.set_value();
      released.wait();
      return ScanResult(ImportScanReport::create(folder));
    };
  }
};

// True once the future is ready within the given time. A time of 0ms only polls, which is how a
// test checks that a call is still blocked.
template <class T>
bool settles(std::future<T>& f, std::chrono::milliseconds within = 5000ms) {
  return f.wait_for(within) == std::future_status::ready;
}

TEST(ScanQueue, OneRunsOneWaitsLaterCallersJoinTheWaitingScan) {
  ScanQueue queue;
  HeldScan first;
  auto a = std::async(std::launch::async, [&] { return queue.run("f", first.body("f")); });
  // Once the body has started, the folder is already entered as running, so the next caller is
  // sure to find it taken.
  first.started.get_future().wait();

  std::atomic<int> second_runs{0};
  std::atomic<int> third_runs{0};
  auto b = std::async(std::launch::async, [&] {
    return queue.run("f", [&] {
      ++second_runs;
      return ScanResult(ImportScanReport::create("f"));
    });
  });
  // Give the second caller time to queue behind the running scan; the third then joins it.
  std::this_thread::sleep_for(300ms);
  auto c = std::async(std::launch::async, [&] {
    return queue.run("f", [&] {
      ++third_runs;
      return ScanResult(ImportScanReport::create("f"));
    });
  });
  std::this_thread::sleep_for(300ms);
  // The second caller must still be blocked and its body not begun while the first scan is held.
  EXPECT_FALSE(settles(b, 0ms));
  EXPECT_EQ(second_runs, 0);
  first.release.set_value();
  ASSERT_TRUE(settles(a) && settles(b) && settles(c));
  const ScanResult ra = a.get(), rb = b.get(), rc = c.get();
  ASSERT_TRUE(ra && rb && rc);
  EXPECT_EQ(second_runs, 1);
  EXPECT_EQ(third_runs, 0);
  // Every report gets a new scan id, so equal ids prove that the third caller received the second
  // caller's report rather than one of its own.
  EXPECT_EQ(rc->scan_id, rb->scan_id);
  EXPECT_NE(rb->scan_id, ra->scan_id);
}

TEST(ScanQueue, DifferentFoldersScanSideBySide) {
  ScanQueue queue;
  HeldScan one;
  auto a = std::async(std::launch::async, [&] { return queue.run("one", one.body("one")); });
  one.started.get_future().wait();
  auto b = std::async(std::launch::async,
                      [&] { return queue.run("two", [] { return ScanResult(ImportScanReport::create("two")); }); });
  EXPECT_TRUE(settles(b));  // while "one" is still held
  one.release.set_value();
  ASSERT_TRUE(settles(a));
  EXPECT_EQ(a.get()->folder_id, "one");
}

// Two scans throw in turn: the running one, then the one queued behind it. Each must give its
// callers an error, and the first failure must not keep the second from starting.
TEST(ScanQueue, AScanThatStopsFreesTheFolderAndAnswersItsWaiters) {
  ScanQueue queue;
  std::promise<void> started;
  std::promise<void> go;
  std::shared_future<void> going = go.get_future().share();
  auto a = std::async(std::launch::async, [&] {
    return queue.run("f", [&]() -> ScanResult {
      started.set_value();
      going.wait();
      throw std::runtime_error("stopped");
    });
  });
  started.get_future().wait();
  std::atomic<int> waiter_runs{0};
  auto b = std::async(std::launch::async, [&] {
    return queue.run("f", [&]() -> ScanResult {
      ++waiter_runs;
      throw std::runtime_error("stopped again");
    });
  });
  std::this_thread::sleep_for(300ms);
  // This body would succeed if it ran, so the error expected below shows that the caller joined
  // the queued scan.
  auto c = std::async(std::launch::async,
                      [&] { return queue.run("f", [] { return ScanResult(ImportScanReport::create("f")); }); });
  std::this_thread::sleep_for(300ms);
  go.set_value();
  ASSERT_TRUE(settles(a) && settles(b) && settles(c));
  const ScanResult ra = a.get();
  ASSERT_FALSE(ra);
  EXPECT_EQ(ra.error().to_string(), AssetError::invalid("the scan stopped unexpectedly").to_string());
  EXPECT_FALSE(b.get());
  EXPECT_FALSE(c.get());  // joined the waiting scan, which stopped too
  // Succeeds only if the last failed scan took its entry out of the queue.
  EXPECT_TRUE(queue.run("f", [] { return ScanResult(ImportScanReport::create("f")); }));
}

class FolderScan : public ::testing::Test {
 protected:
  // `provider_` is built from the catalog of `fx_`, so `fx_` must stay the first member.
  FolderScan() : fx_("import-scan"), provider_(fx_.catalog()) { fx_.register_folder("f", fx_.folder()); }

  ScanResult scan() {
    return provider_.scan(AssetCatalogImportFolderRecord::create("f", fx_.folder().string(), "Import Me"));
  }
  // A failed scan is reported as a test failure and yields an empty report, so the test goes on
  // without reading a missing value.
  ImportScanReport scan_ok() {
    ScanResult r = scan();
    EXPECT_TRUE(r) << r.error().to_string();
    return r ? *r : ImportScanReport{};
  }
  // The ids joined here have the form "import:f/Music/b.wav": the folder id, then the path
  // relative to the folder.
  std::optional<Asset> asset(const std::string& relative) {
    auto found = fx_.catalog()->asset("import:f/" + relative);
    EXPECT_TRUE(found);
    return found ? *found : std::nullopt;
  }
  // Reads the table directly to count all the rows of an asset, where licence_for gives at most
  // one licence.
  std::vector<AssetLicence> licence_rows(const std::string& id) {
    std::vector<AssetLicence> rows;
    for (const SQLRow& row : fx_.file().rows("SELECT * FROM licences WHERE asset_id = ?", {SQLValue::text(id)}))
      rows.push_back(asset_catalog::licence_from(row, Date::now()));
    return rows;
  }
  // Sets the modification time relative to now. The signature holds whole seconds, so the shift
  // must be at least a second or so to be noticed.
  void touch(const std::string& relative, std::int64_t seconds) {
    const fs::path path = fx_.folder() / relative;
    fs::last_write_time(path, fs::file_time_type::clock::now() + std::chrono::seconds(seconds));
  }

  FolderFixture fx_;
  ImportFolderProvider provider_;
};

// Five files besides the licence: the two sounds and anim.json are added, while notes.txt fails by
// extension and data.json by content.
TEST_F(FolderScan, UnchangedTouchedAndUnsupportedFiles) {
  fx_.wav("a.wav", 0.5);
  fx_.wav("Music/b.wav", 0.5);
  fx_.write("notes.txt", "words");
  fx_.write("data.json", R"({"not": "lottie"})");
  fx_.write("anim.json", R"({"layers": [], "fr": 30, "op": 60})");
  fx_.licence("", R"({"source": "Me"})");

  const ImportScanReport first = scan_ok();
  EXPECT_EQ(first.added, 3);
  EXPECT_EQ(first.unsupported, (std::vector<std::string>{"data.json", "notes.txt"}));
  EXPECT_FALSE(first.licence_missing);
  EXPECT_EQ(first.message, std::nullopt);
  EXPECT_TRUE(first.problems.empty());
  ASSERT_TRUE(asset("anim.json"));
  EXPECT_EQ(asset("anim.json")->has_alpha, true);
  EXPECT_EQ(asset("a.wav")->size, fs::file_size(fx_.folder() / "a.wav"));
  EXPECT_FALSE(asset(std::string(FolderLicence::kFileName)));

  const ImportScanReport second = scan_ok();
  EXPECT_EQ(second.unchanged, 3);
  // The counts can't be negative, so a sum of zero means that each of them is zero.
  EXPECT_EQ(second.added + second.updated + second.relicensed + second.removed, 0);
  EXPECT_NE(second.scan_id, first.scan_id);

  const Asset before = *asset("a.wav");
  // Only the time changes, not the content, and that alone must cause a new description.
  touch("a.wav", 120);
  const ImportScanReport third = scan_ok();
  EXPECT_EQ(third.updated, 1);
  EXPECT_EQ(third.updated_ids, (std::vector<std::string>{"import:f/a.wav"}));
  EXPECT_EQ(third.unchanged, 2);
  EXPECT_EQ(asset("a.wav")->added_at, before.added_at);
  EXPECT_NE(asset("a.wav")->remote.at("signature"), before.remote.at("signature"));
}

// Both files stay untouched while the root's licence file changes, so both count as relicensed;
// the number of stored licence rows is what tells them apart.
TEST_F(FolderScan, ALicenceChangeRelicensesAndStoresNewTermsOnlyWhereTheyDiffer) {
  fx_.wav("a.wav", 0.5);
  fx_.wav("b.wav", 0.5);
  fx_.licence("", R"({"source": "Me", "licence": "CC0", "licenceClass": "noCredit"})");
  const ImportScanReport first = scan_ok();
  ASSERT_EQ(first.added, 2);
  // a has the old terms on record, b already the new ones.
  auto old_terms = provider_.licence(*asset("a.wav"));
  ASSERT_TRUE(old_terms);
  ASSERT_TRUE(fx_.catalog()->add_licence(*old_terms, "import:f/a.wav"));
  // The note is rewritten before the terms for b are asked for, so that b has the new terms on
  // record before the scan.
  fx_.licence("", R"({"source": "Studio", "licence": "CC-BY", "licenceClass": "creditNeeded", "credit": "By Studio"})");
  auto new_terms = provider_.licence(*asset("b.wav"));
  ASSERT_TRUE(new_terms);
  ASSERT_TRUE(fx_.catalog()->add_licence(*new_terms, "import:f/b.wav"));

  const ImportScanReport second = scan_ok();
  EXPECT_EQ(second.relicensed, 2);
  EXPECT_EQ(second.unchanged, 0);
  EXPECT_EQ(asset("a.wav")->credit_line, "By Studio");
  EXPECT_EQ(asset("a.wav")->summary, "From Studio");
  EXPECT_EQ(asset("a.wav")->licence_class, LicenceClass::creditNeeded);
  // The old row of a stays and the new terms are added beside it, giving two; b already matched,
  // so it keeps its one.
  EXPECT_EQ(licence_rows("import:f/a.wav").size(), 2u);
  EXPECT_EQ(licence_rows("import:f/b.wav").size(), 1u);
  // The relicensed assets now carry the new note's signature, so a further scan finds nothing to
  // do.
  EXPECT_EQ(scan_ok().unchanged, 2);
}

TEST_F(FolderScan, VanishedFilesAreDeletedOrKeptAsMissing) {
  fx_.wav("used.wav", 0.5);
  fx_.wav("unused.wav", 0.5);
  fx_.wav("kept.wav", 0.5);
  ASSERT_EQ(scan_ok().added, 3);
  EXPECT_TRUE(scan_ok().licence_missing);
  // Recorded usage pins the asset, which decides between keeping it as missing and deleting it.
  ASSERT_TRUE(fx_.catalog()->record_usage(AssetUsage::create("import:f/used.wav", "prj_1")));
  fs::remove(fx_.folder() / "used.wav");
  fs::remove(fx_.folder() / "unused.wav");

  const ImportScanReport report = scan_ok();
  EXPECT_EQ(report.removed, 2);
  EXPECT_EQ(report.removed_ids, (std::vector<std::string>{"import:f/unused.wav"}));
  EXPECT_FALSE(asset("unused.wav"));
  const std::optional<Asset> used = asset("used.wav");
  ASSERT_TRUE(used);
  EXPECT_EQ(used->remote.at("missing"), "1");
  EXPECT_EQ(used->state, AssetState::remote);

  // Back again: described anew, no longer missing.
  fx_.wav("used.wav", 0.5);
  const ImportScanReport back = scan_ok();
  // The asset was still in the catalog, so its return counts as an update and not as an addition.
  EXPECT_EQ(back.updated, 1);
  EXPECT_FALSE(asset("used.wav")->remote.contains("missing"));
}

// The listing is made incomplete by nesting folders one level deeper than kMaxDepth, which gives
// one problem. new.wav is still added, but gone.wav must keep its asset although its file is gone.
TEST_F(FolderScan, AnIncompleteListingAddsButRemovesNothing) {
  fx_.wav("gone.wav", 0.5);
  ASSERT_EQ(scan_ok().added, 1);
  fs::remove(fx_.folder() / "gone.wav");
  fx_.wav("new.wav", 0.5);
  std::string deep;
  for (int i = 0; i < ImportFolderProvider::kMaxDepth + 1; ++i) deep += "d/";
  fx_.write(deep + "x.wav", "x");

  const ImportScanReport report = scan_ok();
  EXPECT_EQ(report.problems.size(), 1u);
  EXPECT_EQ(report.added, 1);
  EXPECT_EQ(report.removed, 0);
  EXPECT_TRUE(asset("gone.wav"));
}

TEST_F(FolderScan, UnregisteredAndMissingFolders) {
  const auto missing = provider_.scan(AssetCatalogImportFolderRecord::create("zz", "/nowhere", "Nowhere"));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), AssetError::not_found("import folder zz is no longer registered"));

  fx_.register_folder("g", fx_.file().folder() / "no such folder");
  // The path and name passed in are empty, yet the error names the registered path, which shows
  // that the scan goes by the registered record.
  const auto unreadable = provider_.scan(AssetCatalogImportFolderRecord::create("g", "", ""));
  ASSERT_FALSE(unreadable);
  const std::string text = unreadable.error().to_string();
  EXPECT_NE(text.find("can't read import folder " + (fx_.file().folder() / "no such folder").string() + ": "),
            std::string::npos)
      << text;
}

}  // namespace
}  // namespace corvelin
