/*
 * Checks the path helpers and ProjectFolder mostly through tables of inputs and exact expected
 * texts, comparing native text so that a stray slash or dot shows. Many cases use made-up folders
 * that the tests never create, since the rules work on the text. The tests of canonical and of the
 * "/private" prefix do need the disk, so they make their own entries and remove them afterwards.
 * Tests that depend on the home folder set HOME and USERPROFILE through a ScratchHome object.
 */
#include "core/files/project_folder.h"

#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "core/files/testing/scratch_home.h"

namespace corvelin {
namespace {

namespace fs = std::filesystem;

TEST(ProjectFolder, AbsoluteTextAndPathTexts) {
  EXPECT_TRUE(project_folder::is_absolute_text("/a"));
  EXPECT_TRUE(project_folder::is_absolute_text("/"));
  EXPECT_FALSE(project_folder::is_absolute_text(""));
  EXPECT_FALSE(project_folder::is_absolute_text("a/b"));
  EXPECT_FALSE(project_folder::is_absolute_text("~/a"));

  // out is what path_string gives and text what path_text gives for the same input; they differ
  // only in trailing slashes. The byte 0xFF is not valid UTF-8 and becomes the three bytes of
  // U+FFFD in both.
  struct Case {
    std::string_view in, out, text;
  } cases[] = {
      {"/", "/", "/"},
      {"/a/", "/a", "/a/"},
      {"a//", "a", "a//"},
      {"///", "/", "///"},
      {"", "", ""},
      {"a/b", "a/b", "a/b"},
      {"a\xFF/", "a\xEF\xBF\xBD", "a\xEF\xBF\xBD/"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(project_folder::path_string(fs::path(c.in)), c.out) << c.in;
    EXPECT_EQ(project_folder::path_text(fs::path(c.in)), c.text) << c.in;
  }
}

TEST(ProjectFolder, CanonicalResolvesLinksAndDotsOrReportsTheError) {
  // The process id keeps test processes that run at the same time out of each other's folder.
  const fs::path dir = fs::temp_directory_path() / ("corvelin-canonical-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "real" / "sub");
  fs::create_directory_symlink(dir / "real", dir / "link");
  // The temporary folder may itself be reached through a link, so the expected text is built from
  // the resolved form of "real" and not from dir.
  const std::string real = project_folder::canonical(dir / "real").value();

  // The empty last part adds a trailing "/", so this one path has a link, a ".." and a final slash
  // to lose.
  auto r = project_folder::canonical(dir / "link" / "sub" / ".." / "sub" / "");
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, real + "/sub");

  auto missing = project_folder::canonical(dir / "missing");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), std::errc::no_such_file_or_directory);
  EXPECT_FALSE(project_folder::canonical(""));
  fs::remove_all(dir);
}

using project_folder::ProjectFolder;

TEST(ProjectFolder, StandardizesLexicallyWithTheHomeExpanded) {
  ScratchHome home("standardize");
  // The trailing slash is deliberate: "~" expands to "/Users/ann/", and the cleaning that follows
  // has to take the slash off.
  home.set("HOME", "/Users/ann/");
  struct Case {
    std::string_view in, out;
  } cases[] = {
      {"", ""},
      {"/", "/"},
      {"//a//b/", "/a/b"},
      {"/..", "/"},
      {"/a/../..", "/"},
      {"../a/./b/..", "../a"},
      {"a/b/../../..", ".."},
      {"a/../../b", "../b"},
      {".", "."},
      {"a/..", "a/.."},
      {"./", "./"},
      {"~", "/Users/ann"},
      {"~/x/../y", "/Users/ann/y"},
      {"~ann/x", "~ann/x"},
      {"/private", "/private"},
      {"a\xFF", "a\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) EXPECT_EQ(project_folder::standardized(c.in).native(), c.out) << c.in;

  // Without a home "~" expands to the empty text, which is relative and has no parts, so it comes
  // back empty and does not become "/".
  home.set("HOME", std::nullopt);
  EXPECT_EQ(project_folder::standardized("~").native(), "");
  home.set("USERPROFILE", "/profile");
  EXPECT_EQ(project_folder::standardized("~/a").native(), "/profile/a");
}

TEST(ProjectFolder, ExpandsOnlyALeadingTildeFromHomeThenUserProfile) {
  ScratchHome home("tilde");
  // home and profile are the values of the two variables, with none for an unset one. In the row
  // where HOME is the byte 0xFF the value is not UTF-8, so USERPROFILE is used although HOME is
  // set.
  struct Case {
    std::optional<std::string> home, profile;
    std::string_view in, out;
  } cases[] = {
      {"/Users/ann/", std::nullopt, "~", "/Users/ann/"},
      {"/Users/ann/", std::nullopt, "~/", "/Users/ann/"},
      {"/Users/ann//", std::nullopt, "~/a", "/Users/ann/a"},
      {"/", std::nullopt, "~/a", "/a"},
      {"/h", "/p", "~name/x", "~name/x"},
      {"/h", "/p", "a/~/b", "a/~/b"},
      {std::nullopt, "/p", "~/a", "/p/a"},
      {"\xFF", "/p", "~", "/p"},
      {std::nullopt, std::nullopt, "~", ""},
      {std::nullopt, std::nullopt, "~/a", "/a"},
  };
  // Both variables are set again for each row, so no row depends on what the one before it left
  // behind.
  for (const Case& c : cases) {
    home.set("HOME", c.home);
    home.set("USERPROFILE", c.profile);
    EXPECT_EQ(project_folder::expanding_tilde(c.in), c.out) << c.in;
  }
}

TEST(ProjectFolder, ParentByComponents) {
  // "//" has no component and stays as it is, while "/a" has one and gives the root. "./a" gives
  // "." because the text before its last slash is kept as written.
  struct Case {
    std::string_view in, out;
  } cases[] = {
      {"a", "."},     {"a/b/", "a"}, {"/a", "/"},    {"/", "/"},   {"", ""},
      {"a/b/.", "a"}, {"a//b", "a"}, {"/a/b", "/a"}, {"./a", "."}, {"//", "//"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(project_folder::deleting_last_path_component(fs::path(c.in)).native(), c.out) << c.in;
  EXPECT_EQ(project_folder::path_of_text("a//b/").native(), "a//b/");
}

TEST(ProjectFolder, ResolvesStoredTexts) {
  ScratchHome home("resolve");
  home.set("HOME", "/home/ann");
  const ProjectFolder folder = ProjectFolder::create("/p");
  // Only "~/" and "../" with their slash are special. A bare "~" or ".." is joined like any name,
  // giving "/p/~" and "/p/..". "../../x" is joined to "/p/../../x" and then cleaned, and as
  // nothing lies above the root it ends as "/x".
  struct Case {
    std::string_view stored, path;
  } cases[] = {
      {"", "/p/"},       {"~", "/p/~"},      {"..", "/p/.."},         {"../x", "/x"},
      {"./x", "/p/./x"}, {"/abs/", "/abs/"}, {"a/../b", "/p/a/../b"}, {"~/m.mov", "/home/ann/m.mov"},
      {"../../x", "/x"},
  };
  for (const Case& c : cases) EXPECT_EQ(folder.url_for_path(c.stored).native(), c.path) << c.stored;

  // url accepts any type whose path member converts to a string view, so this small record is
  // enough to use it.
  struct Item {
    std::string path;
  };
  EXPECT_EQ(folder.url(Item{"rec/a.mov"}).native(), "/p/rec/a.mov");
  EXPECT_EQ(folder.url_for_user_path("rec/a.mov").native(), "/p/rec/a.mov");
}

TEST(ProjectFolder, StoresRelativeToTheFolderOrItsPackage) {
  const ProjectFolder plain = ProjectFolder::create("/p");
  const ProjectFolder twin = ProjectFolder::create("/x/pkg.scrivala/engine");
  const ProjectFolder root = ProjectFolder::create("/");
  // "/pq/c.mov" begins with the letters "/p" but not with "/p/", so it stays absolute. The
  // package's own project folder is not below itself, but it is below the package, which gives
  // "../engine". For the root folder the prefix is "/" alone, so "/a/b" becomes "a/b".
  struct Case {
    const ProjectFolder* folder;
    std::string_view path, stored;
  } cases[] = {
      {&plain, "/p/a/../b.mov", "b.mov"},
      {&plain, "/p", "/p"},
      {&plain, "/p/", "/p"},
      {&plain, "/pq/c.mov", "/pq/c.mov"},
      {&plain, "/q/c.mov", "/q/c.mov"},
      {&plain, "rel/c.mov", "rel/c.mov"},
      {&twin, "/x/pkg.scrivala/rec/a.mov", "../rec/a.mov"},
      {&twin, "/x/pkg.scrivala/engine/rec/a.mov", "rec/a.mov"},
      {&twin, "/x/pkg.scrivala/engine", "../engine"},
      {&twin, "/x/other/a.mov", "/x/other/a.mov"},
      {&root, "/a/b", "a/b"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.folder->path(fs::path(c.path)), c.stored) << c.path;

  // What is stored reads back as the file.
  for (std::string_view file : {"/x/pkg.scrivala/rec/a.mov", "/x/pkg.scrivala/engine/rec/a.mov", "/x/a.mov"})
    EXPECT_EQ(twin.url_for_path(twin.path(fs::path(file))).native(), file);
}

TEST(ProjectFolder, TypedTextsInAPackageMeanThePackage) {
  const ProjectFolder twin = ProjectFolder::create("/x/pkg.scrivala/engine");
  // ".." without a slash is relative and starts at the package, which gives "/x". "../rec/a.mov"
  // starts at the engine folder instead and so stays inside the package. The empty text gives the
  // package without a trailing slash, because typed relative texts are cleaned after joining.
  struct Case {
    std::string_view typed, path;
  } cases[] = {
      {"rec/a.mov", "/x/pkg.scrivala/rec/a.mov"},
      {"", "/x/pkg.scrivala"},
      {".", "/x/pkg.scrivala"},
      {"..", "/x"},
      {"../rec/a.mov", "/x/pkg.scrivala/rec/a.mov"},
      {"/abs/a.mov", "/abs/a.mov"},
  };
  for (const Case& c : cases) EXPECT_EQ(twin.url_for_user_path(c.typed).native(), c.path) << c.typed;
  // Stored, the same relative text means the engine folder's file.
  EXPECT_EQ(twin.url_for_path("rec/a.mov").native(), "/x/pkg.scrivala/engine/rec/a.mov");
}

TEST(ProjectFolder, NamesTheFoldersBesideTheProject) {
  const ProjectFolder plain = ProjectFolder::from_project_file("/p/project.vantle");
  EXPECT_EQ(plain.folder().native(), "/p");
  EXPECT_FALSE(plain.enclosing_package());
  EXPECT_FALSE(plain.is_twin());
  EXPECT_EQ(plain.support_folder().native(), "/p/.vantle");
  EXPECT_EQ(plain.cache_folder().native(), "/p/.vantle/cache");
  EXPECT_EQ(plain.assets_folder().native(), "/p/assets");
  EXPECT_EQ(plain.exports_folder().native(), "/p/exports");
  EXPECT_EQ(plain.review_folder().native(), "/p/exports");

  // The package is recognised whatever the letter case of its extension, and the results keep the
  // case that was given.
  const ProjectFolder twin = ProjectFolder::from_project_file("/x/Pkg.SCRIVALA/engine/timeline.json");
  EXPECT_EQ(twin.enclosing_package(), "/x/Pkg.SCRIVALA");
  EXPECT_TRUE(twin.is_twin());
  EXPECT_EQ(twin.support_folder().native(), "/x/Pkg.SCRIVALA/engine/.state");
  EXPECT_EQ(twin.cache_folder().native(), "/x/Pkg.SCRIVALA/engine/.state/cache");
  EXPECT_EQ(twin.assets_folder().native(), "/x/Pkg.SCRIVALA/engine/assets");
  EXPECT_EQ(twin.exports_folder().native(), "/x/Pkg.SCRIVALA/exports");
  EXPECT_EQ(twin.review_folder().native(), "/x/Pkg.SCRIVALA/engine/exports");

  // Joining to an empty folder adds no slash, so the folders come out as relative names and not as
  // entries of the root.
  const ProjectFolder empty = ProjectFolder::create("");
  EXPECT_EQ(empty.folder().native(), "");
  EXPECT_EQ(empty.assets_folder().native(), "assets");
  EXPECT_EQ(empty.exports_folder().native(), "exports");
  EXPECT_EQ(empty.cache_folder().native(), ".vantle/cache");
  // An empty folder has no prefix to strip: an absolute path stays absolute.
  EXPECT_EQ(empty.path("/q/c.mov"), "/q/c.mov");
}

TEST(ProjectFolder, MakesRelativeFoldersAbsoluteAndExpandsTheHome) {
  ScratchHome home("create");
  home.set("HOME", "/home/ann/");
  EXPECT_EQ(ProjectFolder::create("~").folder().native(), "/home/ann");
  EXPECT_EQ(ProjectFolder::create("~/films/../p").folder().native(), "/home/ann/p");
  EXPECT_EQ(ProjectFolder::create("/a//b/./").folder().native(), "/a/b");

  const std::string working = project_folder::path_string(fs::current_path());
  EXPECT_EQ(ProjectFolder::create("sub/./p").folder().native(), working + "/sub/p");
  // The parent of a bare name is ".", so create joins it to the working folder and cleans the dot
  // away.
  EXPECT_EQ(ProjectFolder::from_project_file("timeline.json").folder().native(), working);
  // The root has no component to remove and is therefore its own parent.
  EXPECT_EQ(ProjectFolder::from_project_file("/").folder().native(), "/");
}

// "/private/x" is written "/x" only when the two name one file; here they are otherwise unrelated. The
// check needs entries at the file-system root, so it runs only where the test may create them.
TEST(ProjectFolder, PrivatePrefixIsDroppedOnlyForTheSameFile) {
  const std::string name = "corvelin-standardize-" + std::to_string(::getpid());
  // Remembers whether this test made "/private", so that the cleanup leaves a folder that was
  // already there.
  const bool made_private = !fs::exists("/private") && ::mkdir("/private", 0755) == 0;
  const fs::path in_private = fs::path("/private") / name;
  std::error_code error;
  // create_directory returns false without an error when the folder already exists, so the test is
  // skipped in that case too and never touches a folder it didn't make.
  if (!fs::create_directory(in_private, error) || error) {
    if (made_private) fs::remove("/private", error);
    GTEST_SKIP() << "cannot create entries under /private";
  }
  const fs::path alias = fs::path("/") / name;
  // The extra parts show that the text is cleaned before the prefix is looked at. "x" need not
  // exist, because ".." is resolved in the text alone.
  const std::string in_private_text = in_private.native() + "/./x/..";
  EXPECT_EQ(project_folder::standardized(in_private_text), in_private);
  // So far nothing had the short name. Now a separate folder has it, with an inode of its own, so
  // the long form must still be kept.
  if (fs::create_directory(alias, error)) {
    EXPECT_EQ(project_folder::standardized(in_private_text), in_private);
    fs::remove(alias, error);
  }
  // As a link the short name leads to the same device and inode, and the prefix may go.
  if (fs::create_directory_symlink(in_private, alias, error); !error) {
    EXPECT_EQ(project_folder::standardized(in_private_text), alias);
    // The file has to exist, since the comparison asks the disk about both full names and a
    // missing one would leave "/private" in place.
    std::ofstream(in_private / "a.mov") << "x";
    EXPECT_EQ(ProjectFolder::create(alias).path(in_private / "a.mov"), "a.mov");
    fs::remove(alias, error);
    fs::remove(in_private / "a.mov", error);
  }
  // Both the link and the file are gone by now; remove refuses a folder that still has something
  // in it.
  fs::remove(in_private, error);
  if (made_private) fs::remove("/private", error);
}

}  // namespace
}  // namespace corvelin
