#include "core/files/package_modes.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "core/files/atomic_write.h"
#include "core/files/testing/scratch_home.h"

namespace corvelin {
namespace {

namespace fs = std::filesystem;

mode_t mode_of(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

// What is made in a package, by the core's writers and by a producer of its own, takes the bits that the package's
// project file gives each class of users; outside a package nothing is taken away.
TEST(PackageModes, WhatIsMadeInAPackageTakesTheBitsOfItsProjectFile) {
  const mode_t mask = ::umask(022);
  // Under the usual mask a file is made 0644 and a folder 0755, less what the package withholds.
  const struct {
    const char* project;  // the project file's mode, or none
    mode_t allowed;
  } cases[] = {{"600", 0700}, {"400", 0700}, {"640", 0770}, {"604", 0707}, {"644", 0777}, {nullptr, 0777}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.project ? c.project : "no project file");
    ScratchHome scratch("package-modes");
    const fs::path package = scratch.root() / "Talk.scrivala";
    fs::create_directories(package);
    if (c.project) {
      std::ofstream(package / "project.json") << "{}";
      fs::permissions(package / "project.json", static_cast<fs::perms>(std::stoi(c.project, nullptr, 8)));
    }
    std::error_code error;
    EXPECT_TRUE(make_package_folders(package / "engine/.state/cache/", error));
    EXPECT_FALSE(error);
    for (const char* folder : {"engine", "engine/.state", "engine/.state/cache"})
      EXPECT_EQ(mode_of(package / folder), 0755 & c.allowed) << folder;
    EXPECT_FALSE(make_package_folder(package / "engine", error)) << "already there";
    EXPECT_FALSE(error);

    ASSERT_TRUE(write_atomically("x", package / "engine/timeline.json"));
    EXPECT_EQ(mode_of(package / "engine/timeline.json"), 0644 & c.allowed);
    // A job's own files, written wide open, are brought down once it is done.
    const fs::path entry = package / "engine/.state/cache/thumbnails";
    ASSERT_EQ(::mkdir(entry.c_str(), 0777), 0);
    std::ofstream(entry / "t00000.jpg") << "jpeg";
    fs::permissions(entry / "t00000.jpg", static_cast<fs::perms>(0666));
    restrict_to_package(entry);
    EXPECT_EQ(mode_of(entry), 0755 & c.allowed);
    EXPECT_EQ(mode_of(entry / "t00000.jpg"), 0666 & c.allowed);

    // Beside the package nothing is taken away.
    ASSERT_TRUE(make_package_folders(scratch.root() / "Elsewhere/deep", error));
    EXPECT_EQ(mode_of(scratch.root() / "Elsewhere/deep"), 0755u);
  }
  ::umask(mask);
}

}  // namespace
}  // namespace corvelin
