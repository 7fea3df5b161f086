/*
 * Checks the path, naming, splitting, identifier and writing helpers, mostly through tables of
 * inputs and expected results whose failures print the input. Tests that need links or real files
 * make them in a ScratchFolder, while the table paths are plain text and needn't exist. Several
 * rows guard the rule that an address or extension from outside gives at most one name within a
 * folder.
 */
#include "assets/provider/provider_files.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/files/read_whole_file.h"
#include "media/io/testing/scratch_folder_test_support.h"

namespace corvelin {
namespace {

namespace fs = std::filesystem;
using testing_support::ScratchFolder;

// Rows that expect no match go through all three attempts, so they also rest on these made-up
// paths not being links on the machine that runs the test.
TEST(PathsRelativeTest, TextualAndStandardisedAttempts) {
  struct Case {
    const char* root;
    const char* path;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"/a/b", "/a/b/c/d.png", "c/d.png"},
      {"/a/b/", "/a/b/c", "c"},
      {"/a/b", "/a/bc/d", std::nullopt},
      {"/a/b", "/a/b", std::nullopt},
      {"/a/b", "/a/b/", ""},
      {"/a//b", "/a/b/c", "c"},
      {"/a/b", "/a//b///c", "c"},
      {"/a/x/../b", "/a/b/c", "c"},
      {"/a/b", "/a/b/../c", std::nullopt},
      {"/a/b", "/a/b/../bc/d", std::nullopt},
  };
  for (const Case& c : cases) {
    // Comparing optionals keeps two near cases apart: "/a/b/" is inside "/a/b" with an empty text,
    // while "/a/b" itself gives none.
    EXPECT_EQ(Paths::relative(c.root, c.path), c.expected) << c.root << " / " << c.path;
  }
}

TEST(PathsRelativeTest, RootThroughASymbolicLinkMatchesWhenResolved) {
  ScratchFolder scratch("paths-relative");
  const fs::path real = scratch.path() / "real";
  fs::create_directories(real / "sub");
  std::ofstream(real / "sub" / "f.png") << "x";
  fs::create_symlink(real, scratch.path() / "link");
  // Neither text begins with the other here, so only the resolved forms can match; the next check
  // swaps the link to the other side.
  EXPECT_EQ(Paths::relative(scratch.path() / "link", real / "sub" / "f.png"), "sub/f.png");
  EXPECT_EQ(Paths::relative(real, scratch.path() / "link" / "sub" / "f.png"), "sub/f.png");
  // A path that doesn't exist keeps its standardised form against the resolved root: no match.
  EXPECT_EQ(Paths::relative(scratch.path() / "link", scratch.path() / "other" / "f.png"), std::nullopt);

  // A loop of links resolves to nothing and falls back without hanging.
  fs::create_symlink(scratch.path() / "loop2", scratch.path() / "loop1");
  // A link may be made before its target exists, which is how the first one could name loop2; this
  // second one closes the circle.
  fs::create_symlink(scratch.path() / "loop1", scratch.path() / "loop2");
  EXPECT_EQ(Paths::relative(scratch.path() / "loop1", real / "sub"), std::nullopt);
  // This matches as text on the first attempt, so the loop is never followed.
  EXPECT_EQ(Paths::relative(scratch.path(), scratch.path() / "loop1" / "x"), "loop1/x");
}

TEST(UrlLastPathComponentTest, TakesTheDecodedLastComponentAndNeverLeavesTheFolder) {
  struct Case {
    const char* address;
    const char* expected;
  };
  // The rows fall into three groups: ordinary addresses, escapes that are kept or decoded, and
  // components that must give an empty name. The escaped forms of ".." matter most, since they
  // show that the check runs on the decoded text.
  const Case cases[] = {
      {"https://example.org/a/b%20c.svg?x=1#frag", "b c.svg"},
      {"https://example.org", ""},
      {"https://example.org?q=/x.png", ""},
      {"https://example.org/a/b/", "b"},
      {"a/b.png", "b.png"},
      {"b.png", "b.png"},
      {"https://example.org/a%zzb.png", "a%zzb.png"},  // bad escape: kept undecoded
      {"https://example.org/a%FFb.png", "a%FFb.png"},  // not UTF-8 once decoded: kept undecoded
      {"https://example.org/a%2Fb.png", "b.png"},      // a decoded "/" still separates
      // Addresses that would name something outside the asset's folder give no name.
      {"https://example.org/", ""},
      {"https://example.org/x/..", ""},
      {"https://example.org/x/%2E%2E", ""},
      {"https://example.org/%2F..%2F", ""},
      {"https://example.org/..%2F", ""},
      {"https://example.org/a/.", ""},
      {"https://example.org/a%00b", ""},
      {"..", ""},
      {"/", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(url_last_path_component(c.address), c.expected) << c.address;
}

TEST(ProviderFilesTest, ExtensionFromTheAddressOrTheFallback) {
  struct Case {
    const char* address;
    const char* expected;
  };
  // In "a.p%2Fg" the decoded slash makes "g" the last component, which has no extension. The row
  // ending in "x.png/.." shows that an earlier component isn't used instead.
  const Case cases[] = {
      {"https://cdn.example.org/p/Photo.JPEG?w=200", "jpeg"},
      {"https://cdn.example.org/p/a.mp3", "mp3"},
      {"https://cdn.example.org/p/a.woff2", "woff2"},
      {"https://cdn.example.org/p/a.abcdef", "bin"},  // six characters
      {"https://cdn.example.org/p/noext", "bin"},
      {"https://cdn.example.org/p/.hidden", "bin"},
      {"https://cdn.example.org/p/a.", "bin"},
      {"https://cdn.example.org/p/a.p%2Fg", "bin"},
      {"https://cdn.example.org/p/a.%C3%A9", "bin"},  // not ASCII
      {"https://cdn.example.org/p/a.p-g", "bin"},
      {"https://cdn.example.org/%2F..%2F", "bin"},
      {"https://cdn.example.org/x.png/..", "bin"},
      {"", "bin"},
  };
  for (const Case& c : cases) EXPECT_EQ(ProviderFiles::ext(c.address, "bin"), c.expected) << c.address;
  // This fallback has capitals, a dot and more than five characters, so it would fail the checks
  // made on an extension.
  EXPECT_EQ(ProviderFiles::ext("x", "Weird.Fallback"), "Weird.Fallback") << "the fallback is not changed";
}

TEST(ProviderFilesTest, OriginalIsOneNameInTheFolder) {
  EXPECT_EQ(ProviderFiles::original("/lib/a", "PNG"), fs::path("/lib/a/original.png"));
  // With an empty extension the dot stays, so the name is still fixed and not empty.
  EXPECT_EQ(ProviderFiles::original("/lib/a", ""), fs::path("/lib/a/original."));
  EXPECT_EQ(ProviderFiles::original("/lib/a", "../../x"), fs::path("/lib/a/original..._.._x"));
}

TEST(ProviderFilesTest, TitleFromAFileName) {
  struct Case {
    const char* name;
    const char* expected;
  };
  // Text outside ASCII is written as bytes. A hex escape takes in every hex digit that follows it,
  // so a new row needs a character such as "t" or "_" after one, or a split literal.
  const Case cases[] = {
      {"my_cool-file", "My cool file"},
      {"::a--b::", "A b"},
      {"---", "---"},
      {"::", "::"},
      {"", ""},
      {"\xC3\xA9t\xC3\xA9", "\xC3\x89t\xC3\xA9"},  // é to É, only the first character
      {"\xC3\x9F_x", "SS x"},                      // upper-casing may give two characters
      {"a:b", "A:b"},
      {"  hello   World ", "Hello World"},
      {"e\xCC\x81-x", "E\xCC\x81 x"},  // a letter with a combining accent is one character
  };
  for (const Case& c : cases) EXPECT_EQ(ProviderFiles::title(c.name), c.expected) << c.name;
}

TEST(SplitFirstNonemptyTest, SplitsAtTheFirstSeparatorAfterLeadingOnes) {
  struct Case {
    const char* text;
    std::vector<std::string> expected;
  };
  // Only leading separators are skipped as a run: "a::b" is cut at its first colon and the second
  // stays in the rest, while "::a:" loses both ends.
  const Case cases[] = {
      {":a:b:c", {"a", "b:c"}}, {"a:", {"a"}},   {"::", {}}, {"abc", {"abc"}}, {"", {}},
      {"a::b", {"a", ":b"}},    {"::a:", {"a"}},
  };
  for (const Case& c : cases) EXPECT_EQ(split_first_nonempty(c.text, ":"), c.expected) << c.text;
}

TEST(NewUuidTest, UpperHexGroupsAndNoRepeatsAcrossThreads) {
  const std::string id = new_uuid();
  // 32 digits and 4 hyphens; the loop indexes by this size, so a wrong length stops the test here.
  ASSERT_EQ(id.size(), 36u);
  for (std::size_t i = 0; i < id.size(); ++i) {
    // Groups of 8, 4, 4 and 4 digits put the hyphens at 8, 13, 18 and 23, each one past the end of
    // a group.
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      EXPECT_EQ(id[i], '-') << id;
    } else {
      EXPECT_TRUE((id[i] >= '0' && id[i] <= '9') || (id[i] >= 'A' && id[i] <= 'F')) << id;
    }
  }
  // Sized before the threads start and not resized after, so the references they hold stay valid.
  // Each thread fills its own list, which is why no lock is needed.
  std::vector<std::vector<std::string>> made(4);
  std::vector<std::thread> threads;
  for (auto& list : made) {
    threads.emplace_back([&list] {
      for (int i = 0; i < 500; ++i) list.push_back(new_uuid());
    });
  }
  // The lists may be read only once every thread has ended.
  for (auto& t : threads) t.join();
  std::set<std::string> all;
  for (const auto& list : made) all.insert(list.begin(), list.end());
  // 4 threads times 500 calls; the set drops duplicates, so a single repeat would leave 1999.
  EXPECT_EQ(all.size(), 2000u);
}

TEST(WriteAtomicTest, ReplacesTheWholeFileAndReportsFailures) {
  ScratchFolder scratch("write-atomic");
  const fs::path target = scratch.path() / "f.json";
  ASSERT_TRUE(write_atomic(target, "old"));
  // The second write meets an existing file, and the new content is longer than the old.
  ASSERT_TRUE(write_atomic(target, "new content"));
  EXPECT_EQ(read_whole_file(target).value(), "new content");
  EXPECT_EQ(std::distance(fs::directory_iterator(scratch.path()), fs::directory_iterator()), 1)
      << "no temporary file is left";
  // The parent folder doesn't exist, so there is nowhere to put the file and an error must come
  // back.
  EXPECT_FALSE(write_atomic(scratch.path() / "missing" / "f.json", "x"));
}

}  // namespace
}  // namespace corvelin
