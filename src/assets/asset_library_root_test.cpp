/*
 * Checks how the library root is chosen and that a test process is kept out of the real one. Each
 * test that needs the real root gets it inside a ScratchHome, so the folder it calls real is never
 * the user's own. The last guard test drops the test marker and asks the same question in a child
 * process.
 */
#include "assets/asset_library_root.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "core/files/project_folder.h"
#include "core/files/suite_names.h"
#include "core/files/testing/scratch_home.h"

namespace corvelin {
namespace {

namespace fs = std::filesystem;

TEST(AssetLibraryRoot, RootFromTheEnvironment) {
  // This must exist before SuiteNames::support is called, since the expected path lies in its data
  // folder.
  ScratchHome home("asset-root");
  const fs::path support = SuiteNames::support("Assets");
  EXPECT_EQ(support, home.data() / "Scrivala/Engine/Assets");
  const std::string home_text = project_folder::home_text();
  const struct {
    std::optional<std::string> value;
    fs::path expected;
  } cases[] = {
      {std::nullopt, support},
      {"", support},
      {"~/Library Assets", fs::path(home_text + "/Library Assets")},
      {"~", fs::path(home_text)},
      {"/srv/assets/", "/srv/assets/"},  // not standardised
      {"relative/assets", "relative/assets"},
  };
  for (const auto& c : cases) {
    // An unrelated variable is present in each case, so the unset case still searches a map that
    // isn't empty.
    std::map<std::string, std::string> environment = {{"PATH", "/usr/bin"}};
    if (c.value) environment["SV_ENGINE_ASSETS_ROOT"] = *c.value;
    EXPECT_EQ(asset_library::root(environment), c.expected) << c.value.value_or("(unset)");
  }
}

// The real root lies in a scratch home, with a symbolic link to it and a link to the folder above it.
class RealLibraryGuard : public testing::Test {
 protected:
  // home_ is built before this runs, so real_ falls inside the scratch home. The real folder is
  // created first because the links must resolve for the guard to see through them.
  void SetUp() override {
    real_ = SuiteNames::support("Assets");
    fs::create_directories(real_);
    fs::create_directories(home_.root() / "other");
    fs::create_symlink(real_, home_.root() / "link");
    fs::create_directory_symlink(real_.parent_path(), home_.root() / "engine");
  }

  ScratchHome home_{"asset-guard"};
  fs::path real_;
};

TEST_F(RealLibraryGuard, RefusesTheRealRootHoweverItIsSpelled) {
  ASSERT_TRUE(asset_library::is_test_process());
  // The spellings need different halves of is_real_root. "not-there" does not exist, so that path
  // can match only by its standardised text, while the two that go through links have other texts
  // and match only once resolved on disk.
  const fs::path spellings[] = {
      real_,
      real_.string() + "/",
      real_.parent_path() / "not-there/../Assets",
      home_.root() / "link",
      home_.root() / "engine/./Assets",
  };
  for (const fs::path& root : spellings) {
    EXPECT_TRUE(asset_library::is_real_root(root)) << root;
    const std::optional<AssetError> refusal = asset_library::refusing_the_real_library(root);
    ASSERT_TRUE(refusal.has_value()) << root;
    EXPECT_EQ(refusal->kind(), AssetError::Kind::Invalid);
    EXPECT_EQ(refusal->to_string(),
              "A test tried to open the real asset library at " + project_folder::path_text(root) +
                  ". Give it a library of its own: AssetLibrary::new with a temp folder, or $SV_ENGINE_ASSETS_ROOT.");
  }
  // None of these may be refused: a folder that exists elsewhere, a path that does not exist, and
  // a folder below the real root, since the guard covers the root itself and not what lies under
  // it.
  for (const fs::path& root : {home_.root() / "other", home_.root() / "missing/Assets", real_ / "Assets"}) {
    EXPECT_FALSE(asset_library::is_real_root(root)) << root;
    EXPECT_EQ(asset_library::refusing_the_real_library(root), std::nullopt) << root;
  }
}

TEST_F(RealLibraryGuard, OutsideTestsTheRealRootOpens) {
  // The child is this program started afresh without the test marker, so it works the question out anew.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const char* marker = std::getenv("CORVELIN_TESTING");
  // The text is copied because the pointer from getenv may no longer be valid once the variable is
  // removed. The marker has to be gone before EXPECT_EXIT, as the child inherits this environment.
  const std::optional<std::string> saved = marker ? std::optional<std::string>(marker) : std::nullopt;
  ::unsetenv("CORVELIN_TESTING");
  // The link is used rather than the plain path, so the child asks about a folder that a test
  // process would be refused.
  const fs::path link = home_.root() / "link";
  // The exit status tells the outcomes apart: 2 means the child still takes itself for a test
  // process, 1 means it was refused the folder, and 0 is the pass.
  EXPECT_EXIT(
      {
        const int status = asset_library::is_test_process()                 ? 2
                           : asset_library::refusing_the_real_library(link) ? 1
                                                                            : 0;
        // The child re-ran the fixture to here with a scratch home of its own, which _Exit would leave behind.
        std::error_code ignored;
        fs::remove_all(home_.root(), ignored);
        std::_Exit(status);
      },
      testing::ExitedWithCode(0), "");
  // Later tests in this process rely on the marker, so it is put back, but only if it was set
  // before.
  if (saved) ::setenv("CORVELIN_TESTING", saved->c_str(), 1);
}

TEST(AssetLibraryRoot, SystemErrorsAreInvalidRequests) {
  const AssetError e = asset_library::database_or_io(std::make_error_code(std::errc::permission_denied));
  // The expected text comes from the same error code, so the test does not depend on the
  // platform's wording.
  EXPECT_EQ(e, AssetError::invalid(std::make_error_code(std::errc::permission_denied).message()));
}

}  // namespace
}  // namespace corvelin
