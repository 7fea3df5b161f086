#include "app/library/listing.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/library/settings.h"
#include "core/files/modification_date.h"
#include "core/files/testing/scratch_home.h"

namespace corvelin::app::library {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> names_of(const std::vector<LibraryEntry>& entries) {
  std::vector<std::string> names;
  for (const auto& entry : entries) names.push_back(entry.name);
  return names;
}

// A package folder whose modification time is `unix_seconds` (plus nanoseconds).
fs::path package_at(const fs::path& folder, const std::string& file_name, std::int64_t unix_seconds,
                    std::int64_t nanoseconds = 0) {
  const fs::path path = folder / file_name;
  fs::create_directories(path);
  EXPECT_TRUE(fingerprint::set_modification_date(path, Date::from_unix_clock(unix_seconds, nanoseconds)));
  return path;
}

TEST(LibraryListing, SortsDatedNewestFirstThenByteOrderOfNames) {
  using std::chrono::nanoseconds;
  const auto at = [](std::int64_t ns) { return ModifiedTime(nanoseconds(ns)); };
  std::vector<LibraryEntry> entries = {
      {"/l/C.scrivala", "C", std::nullopt},
      {"/l/B.scrivala", "B", at(1'000)},
      {"/l/A.scrivala", "A", at(2'000)},
      {"/l/alpha.scrivala", "alpha", at(500)},
      {"/l/Zed.scrivala", "Zed", at(500)},
      {"/l/a-older.scrivala", "a", at(1'999)},  // one nanosecond apart still counts
      {"/l/Undated.scrivala", "Undated", std::nullopt},
      {"/first/Same.scrivala", "Same", at(10)},
      {"/second/Same.scrivala", "Same", at(10)},  // equal in every key: listing order kept
  };
  sort_entries(entries);
  EXPECT_EQ(names_of(entries),
            (std::vector<std::string>{"A", "a", "B", "Zed", "alpha", "Same", "Same", "C", "Undated"}));
  EXPECT_EQ(entries[5].path, "/first/Same.scrivala");
}

TEST(LibraryListing, ListsPackageFoldersOnly) {
  ScratchHome home("library-listing");
  const fs::path library = home.root() / "Library";
  const std::int64_t today = 1'760'000'000;
  package_at(library, "B.scrivala", today - 86'400);
  package_at(library, "A.scrivala", today);
  package_at(library, "Demo.SCRIVALA", today - 2 * 86'400);  // any letter case of the extension
  package_at(library, ".Old.scrivala", today + 10);          // hidden
  package_at(library, "Other", today + 20);                  // a folder, but no package
  std::ofstream(library / "Notes.scrivala") << "a file, not a folder";
  // A link to a package elsewhere counts, under the link's own name; a link that loops is passed over.
  const fs::path elsewhere = package_at(home.root(), "Elsewhere.scrivala", today - 3 * 86'400);
  fs::create_directory_symlink(elsewhere, library / "Linked.scrivala");
  fs::create_directory_symlink(library / "Loop.scrivala", library / "Loop.scrivala");
  // A name that is not UTF-8 is shown with the replacement character.
  package_at(library, std::string("Caf\xe9.scrivala"), today - 4 * 86'400);

  const auto entries = list_packages(library);
  EXPECT_EQ(names_of(entries), (std::vector<std::string>{"A", "B", "Demo", "Linked", "Caf\xEF\xBF\xBD"}));
  ASSERT_EQ(entries.size(), 5u);
  EXPECT_EQ(entries[3].path, library / "Linked.scrivala");
  EXPECT_EQ(entries[0].modified, ModifiedTime(std::chrono::seconds(today)));

  EXPECT_TRUE(list_packages(home.root() / "missing").empty());
  EXPECT_TRUE(list_packages(library / "Notes.scrivala").empty());
}

TEST(LibraryListing, RecentsThatAreStillPackagesKeepTheirOrder) {
  ScratchHome home("library-recents");
  const fs::path library = home.root() / "Library";
  Settings settings;
  settings.recents = {package_at(library, "Newest.scrivala", 100), library / "Deleted.scrivala",
                      package_at(library, "plain-folder", 300), package_at(library, "Older.scrivala", 200)};
  // Recents are not filtered for hidden names, and not sorted.
  settings.recents.push_back(package_at(library, ".Hidden.scrivala", 400));
  EXPECT_EQ(names_of(existing_recents(settings)), (std::vector<std::string>{"Newest", "Older", ".Hidden"}));
}

}  // namespace
}  // namespace corvelin::app::library
