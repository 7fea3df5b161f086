#include "core/files/resolving_symlinks.h"

#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

namespace corvelin {
namespace {

namespace fs = std::filesystem;

TEST(ResolvingSymlinks, ResolvesThroughTheNearestExistingAncestor) {
  const fs::path dir = fs::canonical(fs::temp_directory_path()) / ("corvelin-resolving-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "real" / "inner");
  fs::create_directory_symlink(dir / "real", dir / "link");

  EXPECT_EQ(resolving_symlinks(dir / "link" / "inner"), dir / "real" / "inner");
  // The last two components do not exist yet: the link's target followed by them.
  EXPECT_EQ(resolving_symlinks(dir / "link" / "new" / "p.json"), dir / "real" / "new" / "p.json");
  EXPECT_EQ(resolving_symlinks(dir / "link" / "." / "inner" / ".." / "x"), dir / "real" / "x");
  EXPECT_EQ(resolving_symlinks(dir / "real"), dir / "real");
  // Nothing of a relative path exists: its standard form.
  EXPECT_EQ(resolving_symlinks("no-such-folder-here/a/../b"), fs::path("no-such-folder-here/b"));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace corvelin
