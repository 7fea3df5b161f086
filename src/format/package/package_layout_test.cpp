/*
 * Checks the lexical path rules, the names inside a package, and the resolving of stored paths
 * against real symbolic links. The first tests are tables over pure text and need no files. The
 * EmbeddedPaths fixture builds a package with links that stay inside, lead out or dangle, and
 * compares results with the package's canonical path. The last test works at the file-system root
 * and skips itself where it may not create entries there.
 */
#include "format/package/package_layout.h"

#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "core/files/project_folder.h"

namespace corvelin::format {
namespace {

namespace fs = std::filesystem;
using E = PrompterProjectLayoutPathError;

// A ".." removes whatever component is before it, even another "..", and is kept only when there
// is none. So "../.." keeps the first and lets the second remove it, giving "", while
// "a/b/../../.." empties the list and then keeps the last one, giving "..".
TEST(Standardized, LexicalTable) {
  struct Case {
    std::string_view in, out;
  } cases[] = {
      {"/a/./b/../c/", "/a/c"},
      {"a/../../b", "../b"},
      {"/..", "/.."},
      {"/a/..", "/"},
      {"//a//b/", "/a/b"},
      {"", ""},
      {".", ""},
      {"./a", "a"},
      {"..", ".."},
      {"../..", ""},
      {"../a/..", ".."},
      {"/", "/"},
      {"/../a", "/../a"},
      {"a/b/../../..", ".."},
      {"~/x/../y", "~/y"},
  };
  // Compares the native text because path equality goes by components and would accept a doubled
  // "/" in the middle.
  for (const Case& c : cases) EXPECT_EQ(standardized(c.in).native(), c.out) << c.in;
}

TEST(PrompterProjectLayout, NamesOfPackageAndRecordingFiles) {
  const PrompterProjectLayout layout{"/p/Demo.scrivala"};
  EXPECT_EQ(layout.project(), "/p/Demo.scrivala/project.json");
  EXPECT_EQ(layout.project_manifest(), "/p/Demo.scrivala/project-manifest.json");
  EXPECT_EQ(layout.edit(), "/p/Demo.scrivala/edit.json");
  EXPECT_EQ(layout.camera(), "/p/Demo.scrivala/camera");
  EXPECT_EQ(layout.exports(), "/p/Demo.scrivala/exports");
  EXPECT_EQ(layout.backdrops(), "/p/Demo.scrivala/assets/backdrops");
  EXPECT_EQ(layout.recordings_directory(), "/p/Demo.scrivala/recordings");
  const fs::path rec = layout.recording_root_named("rec-001");
  EXPECT_EQ(rec, "/p/Demo.scrivala/recordings/rec-001");
  EXPECT_EQ(PrompterProjectLayout::manifest(rec), rec / "manifest.json");
  EXPECT_EQ(PrompterProjectLayout::script(rec), rec / "script.json");
  EXPECT_EQ(PrompterProjectLayout::prompter_log(rec), rec / "prompter.jsonl");
  EXPECT_EQ(PrompterProjectLayout::annotation_log(rec), rec / "annotations.jsonl");
  EXPECT_EQ(PrompterProjectLayout::cursor_log(rec), rec / "cursor.jsonl");
  EXPECT_EQ(PrompterProjectLayout::cursor_artwork_log(rec), rec / "cursor-artwork.jsonl");
  EXPECT_EQ(PrompterProjectLayout::cursor_artwork_directory(rec), rec / "cursor-artwork");
  EXPECT_EQ(PrompterProjectLayout::package_url("/p", "2025-01-01 — Talk"), "/p/2025-01-01 — Talk.scrivala");

  // The width of three counts the minus sign, so -1 becomes "-01" and the name "rec--01".
  struct Num {
    std::int64_t n;
    std::string_view name;
  } nums[] = {{7, "rec-007"}, {42, "rec-042"}, {1000, "rec-1000"}, {0, "rec-000"}, {-1, "rec--01"}};
  for (const Num& c : nums) EXPECT_EQ(PrompterProjectLayout::recording_directory_name(c.n), c.name);
}

// The extension starts after the last dot, so "a..scrivala" counts and "Demo.scrivala.zip" does
// not. A dot in first place makes a hidden name, not an extension.
TEST(PrompterProjectLayout, PackageDetection) {
  struct Case {
    std::string_view path;
    bool package;
  } cases[] = {
      {"Demo.scrivala", true},      {"/p/Demo.SCRIVALA", true},
      {"/p/Demo.ScRiVaLa/", true},  {".scrivala", false},
      {"Demo.scrivala.zip", false}, {"Demo", false},
      {"Demo.scrivala/..", false},  {"", false},
      {"a..scrivala", true},
  };
  for (const Case& c : cases) EXPECT_EQ(PrompterProjectLayout::is_project_package_url(c.path), c.package) << c.path;
  EXPECT_TRUE(PrompterProjectLayout{"/p/x.scrivala"}.is_project_package());
  EXPECT_FALSE(PrompterProjectLayout{"/p/x"}.is_project_package());
}

// The folder is standardised before its components are counted:
// "/Demo.scrivala/recordings/rec-001/.." shrinks to two and fails the minimum of three.
// "recordings" must match in case, although the package extension need not.
TEST(PrompterProjectLayout, PackageRootForRecordingRoot) {
  struct Case {
    std::string_view folder;
    std::optional<std::string_view> package;
  } cases[] = {
      {"/p/Demo.scrivala/recordings/rec-001", "/p/Demo.scrivala"},
      {"/p/Demo.scrivala/./recordings//rec-001/", "/p/Demo.scrivala"},
      {"Demo.scrivala/recordings/rec-001", "Demo.scrivala"},
      {"/p/Demo.scrivala/Recordings/rec-001", std::nullopt},
      {"/p/Demo/recordings/rec-001", std::nullopt},
      {"/p/Demo.scrivala/recordings", std::nullopt},
      {"recordings/rec-001", std::nullopt},
      {"/Demo.scrivala/recordings/rec-001/..", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    auto got = PrompterProjectLayout::package_root_for_recording_root(c.folder);
    EXPECT_EQ(got.has_value(), c.package.has_value()) << c.folder;
    // The expectation above does not stop the test, so both sides are checked before they are
    // dereferenced.
    if (got && c.package) {
      EXPECT_EQ(got->native(), *c.package) << c.folder;
    }
  }
}

// A shared prefix is not enough: the byte after the ancestor must be "/", which rules out "/a/bc"
// under "/a/b". A path is not its own descendant, whatever trailing "/" either side has.
TEST(PrompterProjectLayout, DescendantAndSafeLeafNameTables) {
  struct Desc {
    std::string_view path, ancestor;
    bool descendant;
  } descs[] = {
      {"/a/b/c", "/a/b", true},     {"/a/b", "/a/b/", false},     {"/a/bc", "/a/b", false},  {"/a/b", "/a/b", false},
      {"/a/b/../c", "/a/b", false}, {"/a/b/./c", "/a/b/.", true}, {"/A/b/c", "/a/b", false}, {"a/b", "a", true},
  };
  for (const Desc& c : descs)
    EXPECT_EQ(PrompterProjectLayout::is_descendant(c.path, c.ancestor), c.descendant) << c.path << " in " << c.ancestor;

  // The name with a NUL is given its length of 6; built from the bare literal, the view would end
  // at the NUL and hold just "a", which is a safe name.
  struct Leaf {
    std::string_view name;
    bool safe;
  } leaves[] = {
      {"", false},
      {".", false},
      {"..", false},
      {"a/b", false},
      {"a/", false},
      {"/a", false},
      {"~a", false},
      {".hidden", true},
      {"Back drop (2).png", true},
      {"a~", true},
      {"..a", true},
      {"caf\xC3\xA9.png", true},
      {std::string_view("a\0.png", 6), false},
  };
  for (const Leaf& c : leaves) EXPECT_EQ(PrompterProjectLayout::is_safe_leaf_name(c.name), c.safe) << c.name;
}

// Both escape cases give the same sentence, so only the variant's alternative tells a lexical
// refusal from one caused by a link.
TEST(PrompterProjectLayout, ErrorTexts) {
  EXPECT_EQ(E{E::EmptyPath{}}.error_description(), "The recording contains an empty file path.");
  EXPECT_EQ(E{E::AbsolutePath{"/x"}}.error_description(), "The recording contains an absolute file path: /x");
  EXPECT_EQ(E{E::EscapesPackage{"../x"}}.error_description(), "The recording file path escapes the package: ../x");
  EXPECT_EQ(fmt::format("{}", E{E::LinkEscapesPackage{"l/x"}}), "The recording file path escapes the package: l/x");
  EXPECT_EQ(E{E::InvalidAssetName{"a/b"}}.error_description(), "The recording contains an invalid asset name: a/b");
}

// A package on disk with a link that stays inside and links that lead out.
class EmbeddedPaths : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep tests that run at the same time out of each other's
    // folders; the removal below clears what an earlier run with the same id may have left.
    dir_ = fs::temp_directory_path() / ("corvelin-package-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    package_ = dir_ / "Demo.scrivala";
    fs::create_directories(package_ / "recordings" / "rec-001" / "camera");
    fs::create_directories(dir_ / "outside");
    std::ofstream(dir_ / "outside" / "secret.mov") << "x";
    // Relative link targets are read from the folder that holds the link: "latest" leads to
    // recordings/rec-001, and "up" below leads to the package itself.
    fs::create_directory_symlink("rec-001", package_ / "recordings" / "latest");
    fs::create_directory_symlink(dir_ / "outside", package_ / "recordings" / "out");
    fs::create_directory_symlink("..", package_ / "recordings" / "up");
    // The target is never created, so this link cannot be resolved although the entry itself
    // exists.
    fs::create_symlink(dir_ / "outside" / "not-yet.mov", package_ / "recordings" / "dangling.mov");
    // The temporary folder may itself lie behind a link. Resolved paths start from the real
    // location, so expectations are built on this form and not on package_.
    canonical_ = project_folder::canonical(package_).value();
  }
  // remove_all deletes links themselves and does not follow them.
  void TearDown() override { fs::remove_all(dir_); }

  Result<fs::path, E> resolve(std::string_view text) const {
    return PrompterProjectLayout{package_}.resolve_embedded_path(text);
  }

  fs::path dir_, package_;
  std::string canonical_;
};

// Files need not exist: a part that cannot be resolved keeps its standard form, so
// "new/folder/file" passes. With "latest", the link is replaced first and the rest is appended to
// its target. A "." after the first part resolves to the folder already reached, which is still
// below the package.
TEST_F(EmbeddedPaths, PathsInsideResolve) {
  struct Case {
    std::string_view text, result;
  } cases[] = {
      {"recordings/rec-001/camera/seg-001.mov", "/recordings/rec-001/camera/seg-001.mov"},
      {"recordings//rec-001/manifest.json", "/recordings/rec-001/manifest.json"},
      {"recordings/latest/camera/seg-002.mov", "/recordings/rec-001/camera/seg-002.mov"},
      {"recordings/./rec-001", "/recordings/rec-001"},
      {"new/folder/file", "/new/folder/file"},
  };
  for (const Case& c : cases) {
    auto r = resolve(c.text);
    // The streamed message is evaluated only on failure, when r does hold an error.
    ASSERT_TRUE(r) << c.text << ": " << r.error().error_description();
    EXPECT_EQ(r->native(), canonical_ + std::string(c.result)) << c.text;
  }
  // A root given with "." and a trailing "/" is the same package.
  auto r = PrompterProjectLayout{package_ / "." / ""}.resolve_embedded_path("recordings/rec-001");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->native(), canonical_ + "/recordings/rec-001");
}

// The error kind shows which check refused the text. Any ".." part fails lexically, even in
// "a/../b", which would end inside. "." standardises to the package itself and fails there too.
// "./x" passes that check as package/x, but its first step resolves to the package, which is not
// strictly below itself. "recordings/up/x" stops at "up" for the same reason.
TEST_F(EmbeddedPaths, PathsLeavingThePackageAreRefused) {
  struct Case {
    std::string_view text;
    E error;
  } cases[] = {
      {"", E{E::EmptyPath{}}},
      {"/Users/x/take.mov", E{E::AbsolutePath{"/Users/x/take.mov"}}},
      {"~/take.mov", E{E::AbsolutePath{"~/take.mov"}}},
      {"a/../b", E{E::EscapesPackage{"a/../b"}}},
      {"../x", E{E::EscapesPackage{"../x"}}},
      {".", E{E::EscapesPackage{"."}}},
      {"./", E{E::EscapesPackage{"./"}}},
      {"./x", E{E::LinkEscapesPackage{"./x"}}},
      {"recordings/out/secret.mov", E{E::LinkEscapesPackage{"recordings/out/secret.mov"}}},
      {"recordings/out", E{E::LinkEscapesPackage{"recordings/out"}}},
      {"recordings/up/../outside", E{E::EscapesPackage{"recordings/up/../outside"}}},
      {"recordings/up/x", E{E::LinkEscapesPackage{"recordings/up/x"}}},
      {"recordings/dangling.mov", E{E::LinkEscapesPackage{"recordings/dangling.mov"}}},
  };
  for (const Case& c : cases) {
    auto r = resolve(c.text);
    ASSERT_FALSE(r) << c.text << " gave " << r->native();
    EXPECT_EQ(r.error(), c.error) << c.text << ": " << r.error().error_description();
  }
}

TEST_F(EmbeddedPaths, PlainFolderTakesAbsoluteTextsStandardised) {
  // The folder's name lacks the package extension, and that alone switches absolute and "~" texts
  // from refused to returned.
  const PrompterProjectLayout folder{dir_ / "outside"};
  EXPECT_EQ(folder.resolve_embedded_path("/Users/x/../y/take.mov").value(), "/Users/y/take.mov");
  // "~" is not expanded: the result stays relative and callers treat it as not found.
  EXPECT_EQ(folder.resolve_embedded_path("~/take.mov").value(), "~/take.mov");
  // Relative texts get the same checks as in a package.
  EXPECT_FALSE(folder.resolve_embedded_path("../x"));
  EXPECT_TRUE(folder.resolve_embedded_path("secret.mov"));
}

TEST_F(EmbeddedPaths, ResolvingLinksFallsBackToTheStandardForm) {
  EXPECT_EQ(resolving_symlinks_in_path(package_ / "recordings" / "latest").native(),
            canonical_ + "/recordings/rec-001");
  // "missing" does not exist, so nothing is resolved on disk and ".." is removed as text. The
  // result therefore starts with package_ as given, not with canonical_.
  EXPECT_EQ(resolving_symlinks_in_path(package_ / "missing" / ".." / "x").native(),
            standardized(package_ / "x").native());
}

// "/private/x" and "/x" are two files here unless one is a link to the other. The check needs entries
// at the file-system root, so it runs only where the test may create them.
TEST(ResolvingSymlinks, PrivatePrefixIsDroppedOnlyForTheSameFile) {
  const std::string name = "corvelin-private-" + std::to_string(::getpid());
  // Remembers whether this test made /private, so that cleanup leaves one that was already there.
  const bool made_private = !fs::exists("/private") && ::mkdir("/private", 0755) == 0;
  const fs::path in_private = fs::path("/private") / name;
  std::error_code error;
  // create_directory also returns false without an error when the folder exists; the test then
  // skips rather than use and later delete something it did not make.
  if (!fs::create_directory(in_private, error) || error) {
    if (made_private) fs::remove("/private", error);
    GTEST_SKIP() << "cannot create entries under /private";
  }
  const fs::path alias = fs::path("/") / name;
  // No "/x" at all, then an unrelated "/x": the canonical "/private/x" is kept.
  EXPECT_EQ(resolving_symlinks_in_path(in_private), in_private);
  if (fs::create_directory(alias, error)) {
    EXPECT_EQ(resolving_symlinks_in_path(in_private), in_private);
    // The name must be free again before the link below can take it.
    fs::remove(alias, error);
  }
  // "/x" a link to "/private/x": the short form names the same file.
  if (fs::create_directory_symlink(in_private, alias, error); !error) {
    EXPECT_EQ(resolving_symlinks_in_path(in_private), alias);
    // The link resolves to "/private/x", whose short form is the link's own path, so it comes back
    // unchanged.
    EXPECT_EQ(resolving_symlinks_in_path(alias), alias);
    // Removes the link only; its target is still there for the next step.
    fs::remove(alias, error);
  }
  // The inner folder goes first because remove does not delete a folder that still has entries.
  fs::remove(in_private, error);
  if (made_private) fs::remove("/private", error);
}

}  // namespace
}  // namespace corvelin::format
