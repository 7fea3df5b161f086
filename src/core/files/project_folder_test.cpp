#include "core/files/project_folder.h"

#include <unistd.h>

#include <gtest/gtest.h>

namespace corvelin {
namespace {

namespace fs = std::filesystem;

TEST(ProjectFolder, AbsoluteTextAndPathTexts) {
  EXPECT_TRUE(project_folder::is_absolute_text("/a"));
  EXPECT_TRUE(project_folder::is_absolute_text("/"));
  EXPECT_FALSE(project_folder::is_absolute_text(""));
  EXPECT_FALSE(project_folder::is_absolute_text("a/b"));
  EXPECT_FALSE(project_folder::is_absolute_text("~/a"));

  struct Case {
    std::string_view in, out, text;
  } cases[] = {
      {"/", "/", "/"}, {"/a/", "/a", "/a/"},  {"a//", "a", "a//"},
      {"", "", ""},    {"a/b", "a/b", "a/b"}, {"a\xFF/", "a\xEF\xBF\xBD", "a\xEF\xBF\xBD/"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(project_folder::path_string(fs::path(c.in)), c.out) << c.in;
    EXPECT_EQ(project_folder::path_text(fs::path(c.in)), c.text) << c.in;
  }
}

TEST(ProjectFolder, CanonicalResolvesLinksAndDotsOrReportsTheError) {
  const fs::path dir = fs::temp_directory_path() / ("corvelin-canonical-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "real" / "sub");
  fs::create_directory_symlink(dir / "real", dir / "link");
  const std::string real = project_folder::canonical(dir / "real").value();

  auto r = project_folder::canonical(dir / "link" / "sub" / ".." / "sub" / "");
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, real + "/sub");

  auto missing = project_folder::canonical(dir / "missing");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), std::errc::no_such_file_or_directory);
  EXPECT_FALSE(project_folder::canonical(""));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace corvelin
