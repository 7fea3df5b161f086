/*
 * Pins down the settings dialog's model: the row table's order and unique keys, search, grouping,
 * the one-line description, the size words and the change of the shared library's folder. The
 * first tests work on the fixed table, so adding, moving or rewording a row can change the key
 * lists and counts expected here. The last two write real settings files below a scratch folder
 * and read them back through AssetSettings.
 */
#include "app/settings_view/model/settings_dialog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "assets/asset_settings.h"
#include "core/files/atomic_write.h"
#include "core/files/testing/scratch_home.h"

namespace corvelin::app::settings_dialog {
namespace {

// Turns rows into their keys, so that a failed comparison prints readable names instead of
// pointers.
std::vector<std::string> keys(const std::vector<const Row*>& rows) {
  std::vector<std::string> out;
  for (const Row* row : rows) out.emplace_back(row->key);
  return out;
}

TEST(SettingsDialogRows, NinetyFiveRowsWithUniqueKeysInPageOrder) {
  std::set<std::string_view> seen;
  // The second part of insert's result is false when the key was already there, so the message
  // names the repeated key.
  for (const Row& row : ROWS) EXPECT_TRUE(seen.insert(row.key).second) << row.key;
  EXPECT_EQ(seen.size(), 95u);
  // Pages 0 to 12 in turn, then the changelog's row, then the feedback page's; each section in one run.
  std::vector<SettingsPage> order;
  // Sections that have ended, by page and name. The page is part of the entry because
  // "Permissions" appears on both the recording and the agent page, which is no reopening.
  std::set<std::pair<SettingsPage, std::string_view>> closed;
  const Row* previous = nullptr;
  for (const Row& row : ROWS) {
    // Adds a page only when it differs from the one before, which shrinks each run of rows to one
    // entry. A page whose rows stood in two places would be listed twice. A row left out of the
    // table would be filled with defaults, and its page, general, would show up again at the end.
    if (order.empty() || order.back() != row.page) order.push_back(row.page);
    // True only where a run ends. The section just left is recorded first, then the one being
    // entered is looked up: after "Text" gives way to "Reading line", a later "Text" row of the
    // prompter page would be reported.
    if (previous && (previous->page != row.page || previous->section != row.section)) {
      closed.insert({previous->page, previous->section});
      EXPECT_FALSE(closed.contains({row.page, row.section})) << row.key << " reopens its section";
    }
    previous = &row;
  }
  // Fifteen pages, without shortcuts, which has no rows.
  std::vector<SettingsPage> expected;
  for (int page = 0; page <= 12; ++page) expected.push_back(static_cast<SettingsPage>(page));
  expected.push_back(SettingsPage::changelog);
  expected.push_back(SettingsPage::feedback);
  EXPECT_EQ(order, expected);
}

TEST(SettingsDialogSearch, MatchesEveryWordAgainstTitleDescriptionSectionAndPageTitle) {
  struct Case {
    std::string_view query;
    std::vector<std::string> keys;
  } cases[] = {
      {"", {}},
      {"   ", {}},
      {"\u3000\t", {}},
      {"cache", {"cache-analysis", "cache-graphic"}},
      {"LIBRARY folder", {"library-folder", "shared-library", "script-vault", "camera-hub", "watch-folders"}},
      {"key", {"fal-key", "pixabay-key", "auphonic-key", "pv-assetSearch", "pv-fal", "pv-auphonic", "ab-shortcuts"}},
      {"pr-size", {}},                       // keys are not searched
      {"\u2212 1 dbtp", {"proj-loudness"}},  // the minus sign as typed, and the case folded
      {"DEVOVORU mirror", {"pr-mirror"}},    // the page title
      {"\xff", {}},                          // ill-formed bytes find nothing and break nothing
  };
  // Order counts as well as content, since the key lists are compared as vectors. The ideographic
  // space U+3000 is white space too, so that query has no words. In "DEVOVORU mirror" the page
  // title satisfies the first word for every prompter row, and "mirror" leaves just one.
  for (const Case& c : cases) EXPECT_EQ(keys(search(c.query)), c.keys) << c.query;

  // The page title alone makes all 13 privacy rows match; the loop checks that no row of another
  // page mentions the word.
  const std::vector<const Row*> privacy = search("privacy");
  EXPECT_EQ(privacy.size(), 13u);
  for (const Row* row : privacy) EXPECT_EQ(row->page, SettingsPage::privacy) << row->key;
}

TEST(SettingsDialogSections, GroupThePagesRowsInTableOrder) {
  EXPECT_TRUE(sections(SettingsPage::shortcuts).empty());
  const std::vector<Section> general = sections(SettingsPage::general);
  // An ASSERT, not an EXPECT, because the lines below index the groups and must not run if there
  // are fewer.
  ASSERT_EQ(general.size(), 3u);
  EXPECT_EQ(general[0].title, "Support files");
  EXPECT_EQ(keys(general[0].rows), (std::vector<std::string>{"support-folder", "engine-settings"}));
  EXPECT_EQ(general[1].title, "Menu bar");
  EXPECT_EQ(general[1].rows.size(), 1u);
  EXPECT_EQ(general[2].title, "Screenshots");
  EXPECT_EQ(general[2].rows.size(), 1u);
  // Every row falls in exactly one group of its page.
  std::size_t grouped = 0;
  for (std::size_t page = 0; page < kPageCount; ++page) {
    for (const Section& section : sections(static_cast<SettingsPage>(page))) grouped += section.rows.size();
  }
  // With each row counted under its own page, a total equal to the table's size means that none
  // was dropped or counted twice.
  EXPECT_EQ(grouped, ROWS.size());
}

TEST(SettingsDialogDescribe, OneLineWithThePageTheQueryAsTypedAndTheResults) {
  Dialog closed;
  closed.page = SettingsPage::privacy;
  EXPECT_EQ(closed.describe(), "settings closed page privacy query \"\" results 0 confirming -");
  Dialog open;
  open.open = true;
  open.page = SettingsPage::about;
  open.query = "key";
  EXPECT_EQ(open.describe(), "settings open page about query \"key\" results 7 confirming -");
  open.query = "say \"hi\"";
  open.confirming = "ab-updates";
  open.page = SettingsPage::export_;
  // No row contains "hi" with its quote marks, so the result is 0 even though "say" alone would
  // match.
  EXPECT_EQ(open.describe(), "settings open page export query \"say \"hi\"\" results 0 confirming ab-updates");
}

TEST(SettingsDialogSizeWords, EmptyThenTheExportsSizeWords) {
  struct Case {
    std::uint64_t bytes;
    std::string_view words;
  } cases[] = {
      {0, "empty"},
      {1, "under 1 MB"},
      {999'999, "under 1 MB"},
      {1'000'000, "1 MB"},
      {42'400'000, "42 MB"},
      {999'000'000, "999 MB"},
      {1'000'000'000, "1.0 GB"},
      {1'500'000'000, "1.5 GB"},
      {UINT64_MAX, "9223372036.9 GB"},
  };
  // The limits are tested on both sides: 999,999 and 1,000,000 bytes, then 999 MB and 1.0 GB. The
  // largest input is expected to read as 2^63 - 1 bytes, which is 9223372036.85 GB before
  // rounding.
  for (const Case& c : cases) EXPECT_EQ(size_words(c.bytes), c.words) << c.bytes;
}

// GoogleTest builds a new fixture for each test, so each one has its own ScratchHome.
class SharedLibraryAt : public ::testing::Test {
 protected:
  ScratchHome scratch_{"settings-dialog"};
  std::filesystem::path root() const { return scratch_.root() / "Library"; }
};

TEST_F(SharedLibraryAt, SetsOrRemovesTheFolderAndKeepsEveryOtherSetting) {
  AssetSettings before;
  before.icon_colour = "#123456";
  before.preview_cache_limit = 77;
  before.shared_library = "/old/place";
  ASSERT_TRUE(AssetSettings::save(before, root()));

  ASSERT_TRUE(set_shared_library_at(root(), std::filesystem::path("/Volumes/Team/Assets///")));
  AssetSettings after = AssetSettings::load(root());
  EXPECT_EQ(after.shared_library, "/Volumes/Team/Assets");
  EXPECT_EQ(after.icon_colour, "#123456");
  EXPECT_EQ(after.preview_cache_limit, 77);

  ASSERT_TRUE(set_shared_library_at(root(), std::nullopt));
  after = AssetSettings::load(root());
  EXPECT_EQ(after.shared_library, std::nullopt);
  EXPECT_EQ(after.icon_colour, "#123456");
  EXPECT_EQ(after.preview_cache_limit, 77);
}

TEST_F(SharedLibraryAt, AMissingFileGivesTheDefaultsAndAFileThatCannotBeWrittenStaysAsItWas) {
  ASSERT_TRUE(set_shared_library_at(root(), std::filesystem::path("/x")));
  AssetSettings expected;
  expected.shared_library = "/x";
  // Compares the whole struct, so any field that differed from its default, apart from the folder,
  // would fail here.
  EXPECT_EQ(AssetSettings::load(root()), expected);

  // The temporary file beside it can't be made: a folder is in its way.
  const auto file = root() / "settings.json";
  std::stringstream before;
  // The temporary stream lives until the end of the statement, long enough for its whole content
  // to be copied.
  before << std::ifstream(file).rdbuf();
  const auto blocker = atomic_temporary_path(file);
  // The folder gets a child so that it isn't empty, which keeps a plain remove or a rename over it
  // from clearing the way.
  std::filesystem::create_directories(blocker / "in-the-way");
  const auto refused = set_shared_library_at(root(), std::filesystem::path("/y"));
  EXPECT_FALSE(refused);
  std::stringstream now;
  now << std::ifstream(file).rdbuf();
  EXPECT_EQ(now.str(), before.str());
}

}  // namespace
}  // namespace corvelin::app::settings_dialog
