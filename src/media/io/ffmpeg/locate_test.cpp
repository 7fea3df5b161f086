/*
 * Checks the search for executables against real files, folders and links made under a scratch
 * root. The first test passes made-up environments straight to the lookup, so it leaves the
 * process's own variables alone; the other two change the real environment, because the functions
 * they cover read it themselves. The last test also pins down the difference between the kept
 * answer and a fresh search.
 */
#include "media/io/ffmpeg/locate.h"

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>

#include "core/files/testing/scratch_home.h"

namespace corvelin::av::ffmpeg {
namespace {

void make_file(const std::filesystem::path& path, bool executable) {
  std::filesystem::create_directories(path.parent_path());
  // The stream is a temporary, so the file is written and closed by the end of this statement,
  // before its mode is changed.
  std::ofstream(path) << "#!/bin/sh\n";
  ::chmod(path.c_str(), executable ? 0755 : 0644);
}

TEST(FFmpegLocate, TakesTheFirstExecutableCandidateInOrder) {
  ScratchHome scratch("ffmpeg-locate");
  const auto root = scratch.root();
  make_file(root / "chosen/ffmpeg", true);
  make_file(root / "first/ffmpeg", true);
  make_file(root / "second/ffmpeg", true);
  make_file(root / "plain/ffmpeg", false);
  // A folder bearing the program's name: it normally has execute bits, so only the regular-file
  // test can turn it away.
  std::filesystem::create_directories(root / "folder/ffmpeg");
  make_file(root / "home/.local/bin/ffmpeg", true);
  std::filesystem::create_symlink(root / "second/ffmpeg", root / "linked");
  make_file(root / "linked-folder/target", true);
  // The link itself carries the searched name. The expected result below is the link's path, not
  // its target, because the lookup tests a candidate through the link but returns it as it was
  // built.
  std::filesystem::create_symlink(root / "second/ffmpeg", root / "linked-folder/ffmpeg");

  const std::string first = (root / "first").string();
  const std::string second = (root / "second").string();
  const std::string home = (root / "home").string();
  struct Case {
    const char* what;
    std::map<std::string, std::string> environment;
    std::optional<std::filesystem::path> expected;
  };
  // In the PATH case the candidates are plain/ffmpeg (no execute bit), folder/ffmpeg (a folder),
  // second/ffmpeg and first/ffmpeg. The third is the first to pass, which shows that list order
  // decides.
  const Case cases[] = {
      {"the override before PATH",
       {{"SV_ENGINE_FFMPEG", (root / "chosen/ffmpeg").string()}, {"PATH", first}},
       root / "chosen/ffmpeg"},
      {"an empty override is ignored", {{"SV_ENGINE_FFMPEG", ""}, {"PATH", first}}, root / "first/ffmpeg"},
      {"an override naming a folder",
       {{"SV_ENGINE_FFMPEG", (root / "folder/ffmpeg").string()}, {"PATH", first}},
       root / "first/ffmpeg"},
      {"an override without an execute bit",
       {{"SV_ENGINE_FFMPEG", (root / "plain/ffmpeg").string()}, {"PATH", second}},
       root / "second/ffmpeg"},
      {"PATH in order, empty entries skipped",
       {{"PATH", ":" + (root / "plain").string() + "::" + (root / "folder").string() + ":" + second + ":" + first}},
       root / "second/ffmpeg"},
      {"a link is followed", {{"PATH", (root / "linked-folder").string()}}, root / "linked-folder/ffmpeg"},
      {"HOME's .local/bin after PATH",
       {{"PATH", (root / "plain").string()}, {"HOME", home}},
       root / "home/.local/bin/ffmpeg"},
      {"PATH before HOME", {{"PATH", first}, {"HOME", home}}, root / "first/ffmpeg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto found = FFmpeg::locate(c.environment);
    // Reduced to an optional path, so that finding nothing compares as a plain mismatch instead of
    // dereferencing an empty result.
    EXPECT_EQ(found ? std::optional(found->path) : std::nullopt, c.expected);
  }
  // Without HOME the candidate is "/.local/bin/ffmpeg", which a test machine doesn't have; the fixed folders
  // come last and are only there on some machines.
  if (!is_executable_file("/usr/local/bin/ffmpeg") && !is_executable_file("/opt/homebrew/bin/ffmpeg") &&
      !is_executable_file("/.local/bin/ffmpeg")) {
    EXPECT_EQ(FFmpeg::locate({{"PATH", (root / "plain").string()}}), std::nullopt);
  }
}

// Any program is looked up over this process's PATH by the same rules: folders in order, empty entries,
// folders of the name and files without an execute bit passed over.
TEST(FFmpegLocate, AProgramIsTheFirstExecutableOfItsNameOnThePath) {
  ScratchHome scratch("program-locate");
  const auto root = scratch.root();
  make_file(root / "plain/tool", false);
  std::filesystem::create_directories(root / "folder/tool");
  make_file(root / "second/tool", true);
  make_file(root / "first/tool", true);
  const char* before = std::getenv("PATH");
  // Copied into a string because the pointer from getenv may no longer be valid once setenv
  // replaces the variable.
  const std::optional<std::string> kept = before ? std::optional<std::string>(before) : std::nullopt;
  ::setenv("PATH",
           (":" + (root / "plain").string() + "::" + (root / "folder").string() + ":" + (root / "second").string() +
            ":" + (root / "first").string())
               .c_str(),
           1);
  // Both lookups run while the altered PATH is in place, and the expectations wait until it has
  // been put back.
  const std::optional<std::filesystem::path> found = find_program("tool");
  const std::optional<std::filesystem::path> missing = find_program("no-such-tool");
  // Unset and empty are restored differently, since the lookup falls back to default folders only
  // when PATH is unset.
  if (kept)
    ::setenv("PATH", kept->c_str(), 1);
  else
    ::unsetenv("PATH");
  // first/tool is executable too, but its folder comes later in the list.
  EXPECT_EQ(found, root / "second/tool");
  EXPECT_EQ(missing, std::nullopt);
}

TEST(FFmpegLocate, TheProcessWideLookupHappensOnce) {
  // Held by value: the function returns a reference to its static, and comparing that with itself
  // later would prove nothing.
  const auto first = ffmpeg();
  ScratchHome scratch("ffmpeg-once");
  make_file(scratch.root() / "bin/ffmpeg", true);
  scratch.set("SV_ENGINE_FFMPEG", (scratch.root() / "bin/ffmpeg").string());
  scratch.set("PATH", "");
  // The environment now names another executable, yet the kept answer must not move. This holds
  // whether or not the machine has an ffmpeg, since an empty answer is kept too.
  EXPECT_EQ(ffmpeg(), first);
  // A fresh search does see the change, so the line above passes because of the kept answer and
  // not because the new file was unfit.
  EXPECT_EQ(FFmpeg::locate_here()->path, scratch.root() / "bin/ffmpeg");
}

}  // namespace
}  // namespace corvelin::av::ffmpeg
