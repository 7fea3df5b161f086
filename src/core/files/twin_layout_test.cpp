/*
 * Pins the path rules of TwinLayout with literal paths, none of which has to exist because the
 * rules work on text alone. Accepted paths stand beside near misses, such as an extension one
 * letter too long or too short, and the two tables use nullptr for a path that has no package.
 */
#include "core/files/twin_layout.h"

#include <gtest/gtest.h>

namespace corvelin {
namespace {

TEST(TwinLayout, StateFolderNameFollowsThePackageAbove) {
  EXPECT_EQ(TwinLayout::state_folder_name("/x/Talk.scrivala/engine"), ".state");
  EXPECT_EQ(TwinLayout::state_folder_name("/x/Talk.SCRIVALA/engine"), ".state");
  EXPECT_EQ(TwinLayout::state_folder_name("/x/Talk.other/engine"), ".vantle");
  // The package folder itself is not inside a package: its parent is "/x".
  EXPECT_EQ(TwinLayout::state_folder_name("/x/Talk.scrivala"), ".vantle");
  // A bare name has only the working folder above it, and the three paths below have no parent to
  // look at.
  EXPECT_EQ(TwinLayout::state_folder_name("engine"), ".vantle");
  EXPECT_EQ(TwinLayout::state_folder_name("."), ".vantle");
  EXPECT_EQ(TwinLayout::state_folder_name(""), ".vantle");
  EXPECT_EQ(TwinLayout::state_folder_name("/"), ".vantle");
}

TEST(TwinLayout, PackageContaining) {
  // The misses fail at different stages. "Talk.scrival" is dropped by the quick scan, while
  // ".scrivala-notes" and "P.scrivalab" pass it and are refused during the climb. The accented
  // path passes the scan at its first byte outside ASCII.
  const struct {
    const char* path;
    const char* package;  // nullptr: none
  } cases[] = {
      {"/x/P.scrivala/engine/timeline.json", "/x/P.scrivala"},
      {"/x/P.scrivala/engine", "/x/P.scrivala"},
      {"/x/P.scrivala", "/x/P.scrivala"},
      {"/x/Q.Scrivala/a/b/c.mov", "/x/Q.Scrivala"},
      {"/x/R.SCRIVALA/engine/timeline.json", "/x/R.SCRIVALA"},
      {"/Vidéos/S.scrivala/engine/timeline.json", "/Vidéos/S.scrivala"},
      {"/x/.scrivala-notes/Talk.vantle", nullptr},
      {"/x/P.scrivalab/engine/timeline.json", nullptr},
      {"/x/Talk.scrival", nullptr},
      {"/x/Talk.vantle", nullptr},
      {"relative/file", nullptr},
      {"", nullptr},
      {".", nullptr},
      {"/", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const auto package = TwinLayout::package_containing(c.path);
    if (c.package == nullptr) {
      EXPECT_FALSE(package.has_value());
    } else {
      // Asserted, not just expected, because the next line reads the value.
      ASSERT_TRUE(package.has_value());
      // Compared as raw text, so the package must come back in the letter case it was given,
      // "R.SCRIVALA" included.
      EXPECT_EQ(package->native(), c.package);
    }
  }
}

TEST(TwinLayout, PackageOfTwin) {
  // "/x/P.scrivala/timeline.json" fails because two levels up is "/x", which is no package;
  // "other.json" has the right package but isn't the twin's project file.
  const struct {
    const char* path;
    const char* package;  // nullptr: none
  } cases[] = {
      {"/x/P.scrivala/engine/timeline.json", "/x/P.scrivala"},
      {"/x/P.SCRIVALA/./engine/timeline.json", "/x/P.SCRIVALA"},
      {"P.scrivala/engine/timeline.json", "P.scrivala"},
      {"/x/P.scrivala/engine/other.json", nullptr},
      {"/x/P.scrivala/timeline.json", nullptr},
      {"/x/P.other/engine/timeline.json", nullptr},
      {"/x/Talk.vantle", nullptr},
      {"", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const auto package = TwinLayout::package_of_twin(c.path);
    if (c.package == nullptr) {
      EXPECT_FALSE(package.has_value());
    } else {
      ASSERT_TRUE(package.has_value());
      // Normalised because a "/./" in the input may leave a "." in the package path.
      EXPECT_EQ(package->lexically_normal().native(), c.package);
    }
  }
  EXPECT_EQ(TwinLayout::package_project_url("/x/P.scrivala").native(), "/x/P.scrivala/project.json");
}

TEST(TwinLayout, FileRules) {
  EXPECT_TRUE(TwinLayout::is_project_file("Talk.VANTLE"));
  // Any ".json" file passes this rule, inside a package or not.
  EXPECT_TRUE(TwinLayout::is_project_file("/p/engine/timeline.json"));
  EXPECT_FALSE(TwinLayout::is_project_file("Talk.mov"));
  // A name that is nothing but a leading dot and letters has no extension.
  EXPECT_FALSE(TwinLayout::is_project_file(".vantle"));

  EXPECT_TRUE(TwinLayout::is_in_package("/x/P.scrivala/engine"));
  EXPECT_FALSE(TwinLayout::is_in_package("/x/P.scrivala/engine/timeline.json"));
  EXPECT_FALSE(TwinLayout::is_in_package("P.scrivala"));

  EXPECT_EQ(TwinLayout::project_url_in_package("/x/P.scrivala").native(), "/x/P.scrivala/engine/timeline.json");

  // The output folder is the same in both checks; only the project file's parent changes the
  // ending.
  EXPECT_EQ(TwinLayout::snapshot_url("/out/Talk.mp4", "/p/Talk.vantle").native(), "/out/Talk.mp4.vantle");
  EXPECT_EQ(TwinLayout::snapshot_url("/out/Talk.mp4", "/x/P.scrivala/Talk.vantle").native(),
            "/out/Talk.mp4.timeline.json");
}

}  // namespace
}  // namespace corvelin
