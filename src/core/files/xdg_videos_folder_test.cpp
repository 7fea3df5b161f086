/*
 * Runs the text overload of xdg_videos_folder over a table of file contents, with no disk or
 * environment involved.
 */
#include "core/files/xdg_videos_folder.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace corvelin {
namespace {

TEST(XdgVideosFolder, TheUserDirsFileNamesItElseVideosInTheHomeFolder) {
  const std::filesystem::path home = "/home/ann";
  struct Case {
    std::optional<std::string_view> file;
    std::filesystem::path folder;
  };
  // An absent file and an empty one give the same default. In the row with "\r\n" endings, the
  // carriage return has to be trimmed before the closing quote can be the last character, and the
  // indented key must still be found.
  const Case cases[] = {
      {std::nullopt, "/home/ann/Videos"},
      {"", "/home/ann/Videos"},
      {"# written by xdg-user-dirs-update\nXDG_VIDEOS_DIR=\"$HOME/Filme\"\n", "/home/ann/Filme"},
      {"XDG_MUSIC_DIR=\"$HOME/Music\"\r\n  XDG_VIDEOS_DIR=\"/data/clips\"\r\n", "/data/clips"},
      {"XDG_VIDEOS_DIR=\"$HOME/\"\n", "/home/ann"},  // turned off: the home folder
      {"XDG_VIDEOS_DIR=\"$HOME/a\"\nXDG_VIDEOS_DIR=\"$HOME/b\"\n", "/home/ann/b"},
      // Values the format does not allow are passed over.
      {"XDG_VIDEOS_DIR=relative\nXDG_VIDEOS_DIR=\"clips\"\nXDG_VIDEOS_DIR=\"$HOMEWORK/x\"\n", "/home/ann/Videos"},
      {"#XDG_VIDEOS_DIR=\"/x\"\n", "/home/ann/Videos"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(xdg_videos_folder(home, c.file), c.folder) << (c.file ? *c.file : "no file");
  }
}

}  // namespace
}  // namespace corvelin
