/*
 * Checks how the home, data and cache folders follow from environment variables, giving each test
 * its own ScratchHome so that its changes are undone at the end. Cases go from a variable that is
 * set, through one that is missing or unusable, down to no home at all. The last test depends on
 * order, because is_test_process() keeps its first answer while detect_test_process() looks again.
 */
#include "core/files/suite_names.h"

#include <gtest/gtest.h>

#include "core/files/testing/scratch_home.h"

namespace corvelin {
namespace {

namespace fs = std::filesystem;

TEST(SuiteNames, FoldersFollowHomeAndTheXdgVariables) {
  ScratchHome scratch("suite-names");
  const fs::path home = scratch.home();
  EXPECT_EQ(suite_names::application_support(), scratch.data());
  EXPECT_EQ(SuiteNames::support(""), scratch.data() / "Scrivala/Engine");
  EXPECT_EQ(SuiteNames::support("models/whisper"), scratch.data() / "Scrivala/Engine/models/whisper");

  scratch.set("XDG_DATA_HOME", std::nullopt);
  EXPECT_EQ(suite_names::application_support(), home / ".local/share");
  scratch.set("XDG_DATA_HOME", "relative/data");  // not absolute: ignored
  EXPECT_EQ(suite_names::application_support(), home / ".local/share");

  scratch.set("HOME", std::nullopt);
  scratch.set("USERPROFILE", "/users/someone");
  EXPECT_EQ(suite_names::home(), fs::path("/users/someone"));
  // With neither HOME nor USERPROFILE the home part is empty, which leaves a path relative to the
  // working folder.
  scratch.set("USERPROFILE", std::nullopt);
  EXPECT_EQ(suite_names::application_support(), fs::path(".local/share"));
}

TEST(SuiteNames, CachesRoot) {
  ScratchHome scratch("caches-root");
  std::error_code ec;
  const fs::path temp = fs::temp_directory_path(ec);
  EXPECT_EQ(suite_names::caches_root("/big/disk/caches", true), fs::path("/big/disk/caches"));
  // An empty override counts the same as none.
  EXPECT_EQ(suite_names::caches_root("", true), temp / "nimbrello-test-caches");
  EXPECT_EQ(suite_names::caches_root(std::nullopt, true), temp / "nimbrello-test-caches");
  EXPECT_EQ(suite_names::caches_root(std::nullopt, false), scratch.home() / ".cache");
  // The check before this got ".cache" from XDG_CACHE_HOME; from here the same folder has to come
  // from HOME.
  scratch.set("XDG_CACHE_HOME", std::nullopt);
  EXPECT_EQ(suite_names::caches_root("", false), scratch.home() / ".cache");
}

TEST(SuiteNames, TestProcessesKeepTheirCachesOutOfTheUsersFolders) {
  ScratchHome scratch("test-process");
  // Must be set before is_test_process() is first asked, or the kept answer would be the wrong
  // one.
  scratch.set("CORVELIN_TESTING", "1");
  EXPECT_TRUE(suite_names::detect_test_process());
  EXPECT_TRUE(suite_names::is_test_process());
  std::error_code ec;
  EXPECT_EQ(SuiteNames::caches("previews"),
            fs::temp_directory_path(ec) / "nimbrello-test-caches/Scrivala/Engine/previews");
  // The override replaces only the root; "Scrivala/Engine" is still added below it.
  scratch.set("CORVELIN_CACHES", (scratch.root() / "c").string());
  EXPECT_EQ(SuiteNames::caches(""), scratch.root() / "c/Scrivala/Engine");

  scratch.set("CORVELIN_TESTING", std::nullopt);
  EXPECT_FALSE(suite_names::detect_test_process());  // this test binary does not lie in a "deps" folder
  EXPECT_TRUE(suite_names::is_test_process()) << "the first answer is kept";
}

}  // namespace
}  // namespace corvelin
