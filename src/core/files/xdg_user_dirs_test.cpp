/*
 * Covers both layers of the lookup. The first test feeds text and a home folder straight to
 * videos_dir_in; the second sets environment variables and writes real files under a scratch home
 * to follow videos_folder through its fallbacks. The steps of the second build on each other, so
 * their order matters.
 */
#include "core/files/xdg_user_dirs.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "core/files/testing/scratch_home.h"

namespace corvelin {
namespace {

namespace fs = std::filesystem;

TEST(VideosDirInTest, ReadsTheLastAbsoluteVideosLine) {
  struct Case {
    const char* text;
    std::optional<std::string> expected;
  };
  // The refused values fail for different reasons: no quotes, a relative path, a name that merely
  // begins with "$HOME", and a variable that is not expanded. The row ending in "bad" shows that a
  // refused line does not cancel the good one before it.
  const Case cases[] = {
      {"XDG_VIDEOS_DIR=\"$HOME/Films\"\n", "/home/u/Films"},
      {"# comment\nXDG_MUSIC_DIR=\"$HOME/Music\"\nXDG_VIDEOS_DIR=\"/data/videos\"\n", "/data/videos"},
      {"XDG_VIDEOS_DIR=\"$HOME/A\"\nXDG_VIDEOS_DIR=\"$HOME/B\"", "/home/u/B"},
      {"  XDG_VIDEOS_DIR=\"$HOME/Films\"\r\n", "/home/u/Films"},
      {"XDG_VIDEOS_DIR=\"relative/Films\"\n", std::nullopt},
      {"XDG_VIDEOS_DIR=$HOME/Films\n", std::nullopt},
      {"XDG_VIDEOS_DIR=\"$HOMEFilms\"\n", std::nullopt},
      {"XDG_VIDEOS_DIR=\"$USER/Films\"\n", std::nullopt},
      {"#XDG_VIDEOS_DIR=\"/x\"\n", std::nullopt},
      {"XDG_VIDEOS_DIR=\"$HOME/Films\"\nXDG_VIDEOS_DIR=\"bad\"\n", "/home/u/Films"},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(videos_dir_in(c.text, "/home/u"), c.expected) << c.text;
  // With no home to put in its place, "$HOME" gives no folder rather than "/Films".
  EXPECT_EQ(videos_dir_in("XDG_VIDEOS_DIR=\"$HOME/Films\"", ""), std::nullopt);
}

TEST(VideosFolderTest, UserDirsFileThenHomeVideos) {
  ScratchHome home("videos-folder");
  home.set("XDG_CONFIG_HOME", std::nullopt);
  EXPECT_EQ(videos_folder(), home.home() / "Videos");

  fs::create_directories(home.home() / ".config");
  std::ofstream(home.home() / ".config" / "user-dirs.dirs") << "XDG_VIDEOS_DIR=\"$HOME/Films\"\n";
  EXPECT_EQ(videos_folder(), fs::path(home.home().string() + "/Films"));

  // The file under .config still names Films here, so getting Videos proves that it is not
  // consulted.
  const fs::path config = home.root() / "config";
  fs::create_directories(config);
  home.set("XDG_CONFIG_HOME", config.string());
  EXPECT_EQ(videos_folder(), home.home() / "Videos") << "the other config folder has no user-dirs.dirs";
  std::ofstream(config / "user-dirs.dirs") << "XDG_VIDEOS_DIR=\"/srv/videos\"\n";
  EXPECT_EQ(videos_folder(), fs::path("/srv/videos"));

  home.set("XDG_CONFIG_HOME", std::nullopt);
  home.set("HOME", std::nullopt);
  EXPECT_EQ(videos_folder(), fs::path("Videos"));
}

}  // namespace
}  // namespace corvelin
