/*
 * Checks where the shared library is located and which paths count as inside it, using a scratch
 * home so the user's own folders play no part. The location test changes environment variables,
 * settings and folders step by step, so its checks depend on their order. The path tests cover
 * plain text comparison and symbolic links separately, and the rest use tables of folder and file
 * names.
 */
#include "assets/shared_library.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "core/files/suite_names.h"
#include "core/files/testing/scratch_home.h"

namespace corvelin {
namespace {

namespace fs = std::filesystem;

TEST(SharedLibraryTest, LocateFromTheEnvironmentTheSettingsOrTheStandardPlace) {
  ScratchHome home("shared-library");
  // Without this variable the user-dirs file is looked for in the home's ".config", which is where
  // the test writes it further down.
  home.set("XDG_CONFIG_HOME", std::nullopt);
  const fs::path videos = home.home() / "Videos";

  // The variable, with its tilde expanded; the empty text counts as absent.
  EXPECT_EQ(SharedLibrary::locate({{"SV_ENGINE_LIBRARY", "~/Media/Lib/"}}).root(), home.home() / "Media" / "Lib");
  EXPECT_EQ(SharedLibrary::locate({{"SV_ENGINE_LIBRARY", "/x/./y"}}).root(), fs::path("/x/y"));

  // The default asset library root gives the standard place in the Videos folder.
  EXPECT_EQ(SharedLibrary::locate({{"SV_ENGINE_LIBRARY", ""}}).root(), videos / "Scrivala Library");
  EXPECT_EQ(SharedLibrary::root_for(AssetSettings(), SuiteNames::support("Assets")), videos / "Scrivala Library");
  // The same folder spelled with a detour: "x/.." cancels out when standardised, so it still
  // counts as the default root.
  EXPECT_EQ(SharedLibrary::root_for(AssetSettings(), SuiteNames::support("Assets") / "x" / ".."),
            videos / "Scrivala Library");

  // Any other asset library root keeps its shared library inside itself; the settings there are read.
  const fs::path other = home.root() / "assets";
  // Passed to locate as a map, so this choice of asset library root doesn't touch the process's
  // environment.
  const std::map<std::string, std::string> env = {{"SV_ENGINE_ASSETS_ROOT", other.string()}};
  EXPECT_EQ(SharedLibrary::locate(env).root(), other / "Scrivala Library");
  AssetSettings settings;
  settings.shared_library = "~/Missing folder";
  // Saved only after the check above, which needs a root without a named folder. The same
  // environment then gives a different library.
  ASSERT_TRUE(AssetSettings::save(settings, other));
  const SharedLibrary named = SharedLibrary::locate(env);
  EXPECT_EQ(named.root(), home.home() / "Missing folder");
  EXPECT_FALSE(named.exists());
  // The object keeps only the path and exists() looks at the disk on each call, so the answer
  // changes for the same object.
  fs::create_directories(home.home() / "Missing folder");
  EXPECT_TRUE(named.exists());

  // The user's own Videos folder, from user-dirs.dirs.
  fs::create_directories(home.home() / ".config");
  // Has to come after the checks that expect "Videos", since this file moves the standard place to
  // "Films".
  std::ofstream(home.home() / ".config" / "user-dirs.dirs") << "XDG_VIDEOS_DIR=\"$HOME/Films\"\n";
  EXPECT_EQ(SharedLibrary::standard_root(), fs::path(home.home().string() + "/Films/Scrivala Library"));

  // locate_here reads the process's environment rather than a map, so the variable has to be set
  // for real. The folder itself is not created.
  home.set("SV_ENGINE_LIBRARY", (home.root() / "from-env").string());
  EXPECT_EQ(SharedLibrary::locate_here().root(), home.root() / "from-env");

  // Comes last because the earlier checks expand "~" and look for Videos through the home. The
  // user-dirs file still exists but is no longer consulted.
  home.set("HOME", std::nullopt);
  EXPECT_EQ(SharedLibrary::standard_root(), fs::path("Videos/Scrivala Library"));
}

TEST(SharedLibraryTest, RelativePathsInsideTheRoot) {
  struct Case {
    const char* path;
    std::optional<std::string> expected;
  };
  const SharedLibrary library("/lib/Shared");
  // The rows with no result cover the root itself, a sibling that shares its prefix, a different
  // case, and a path that climbs out: "/lib/Shared/Music/../../Other/a.mp3" standardises to
  // "/lib/Other/a.mp3".
  const Case cases[] = {
      {"/lib/Shared/Music/a.mp3", "Music/a.mp3"},
      {"/lib/Shared", std::nullopt},
      {"/lib/Shared/", std::nullopt},
      {"/lib/SharedX/a.mp3", std::nullopt},
      {"/lib/shared/Music/a.mp3", std::nullopt},
      {"/lib/Shared//Music/./a.mp3", "Music/a.mp3"},
      {"/lib/Shared/Music/../../Other/a.mp3", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(library.relative_path(c.path), c.expected) << c.path;
  EXPECT_TRUE(library.contains("/lib/Shared/x"));
  EXPECT_FALSE(library.contains("/lib/Shared"));
  // A root that already ends in "/" gets no second one, so "c" is left. The root itself leaves
  // nothing and gives none.
  EXPECT_EQ(SharedLibrary::relative("/a/b/c", "/a/b/"), "c");
  EXPECT_EQ(SharedLibrary::relative("/a/b/", "/a/b/"), std::nullopt);
  EXPECT_EQ(library.url(SharedLibraryFolder{SharedLibraryFolder::sound_effects}),
            fs::path("/lib/Shared/Sound effects"));
}

TEST(SharedLibraryTest, RelativePathThroughASymbolicLink) {
  ScratchHome home("shared-library-link");
  const fs::path real = home.root() / "real";
  fs::create_directories(real / "Music");
  // The file has to exist, because only an existing path can be resolved through the link.
  std::ofstream(real / "Music" / "a.mp3") << "x";
  fs::create_symlink(real, home.root() / "link");

  // One side is spelled through the link and the other directly, so the texts share no prefix and
  // only the resolved paths agree. The next check swaps the sides.
  EXPECT_EQ(SharedLibrary(home.root() / "link").relative_path(real / "Music" / "a.mp3"), "Music/a.mp3");
  EXPECT_EQ(SharedLibrary(real).relative_path(home.root() / "link" / "Music" / "a.mp3"), "Music/a.mp3");
  // The link resolves to the root itself, which leaves no relative part.
  EXPECT_EQ(SharedLibrary(real).relative_path(home.root() / "link"), std::nullopt);
  // The text lies under "link", not "real", and a missing file can't be resolved, so neither
  // comparison finds it.
  EXPECT_EQ(SharedLibrary(real).relative_path(home.root() / "link" / "Music" / "missing.mp3"), std::nullopt);
  EXPECT_EQ(SharedLibrary::real_path(home.root() / "nothing"), std::nullopt);
}

TEST(SharedLibraryFolderTest, FirstPieceNamesTheFolderInAnyCase) {
  using F = SharedLibraryFolder;
  struct Case {
    const char* path;
    std::optional<F::Case> expected;
  };
  // Leading slashes are skipped however many there are, a piece has to match a whole name ("Sound
  // effect" doesn't), and only the first piece counts, so "Other/Music/a.mp3" gives none.
  const Case cases[] = {
      {"Sound effects/boom.wav", F::sound_effects},
      {"/SOUND EFFECTS/boom.wav", F::sound_effects},
      {"//sound Effects", F::sound_effects},
      {"music", F::music},
      {"Stickers/a/b.png", F::stickers},
      {"Graphics/x", F::graphics},
      {"looks/x.cube", F::looks},
      {"FONTS/a.ttf", F::fonts},
      {"Segments/s.mov", F::segments},
      {"", std::nullopt},
      {"/", std::nullopt},
      {"Sound effect/boom.wav", std::nullopt},
      {"Other/Music/a.mp3", std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<F> found = F::of(c.path);
    EXPECT_EQ(found ? std::optional<F::Case>(found->value) : std::nullopt, c.expected) << c.path;
  }
}

TEST(SharedLibraryTest, ReadmeInAnyCase) {
  for (const char* name : {"README.txt", "README.TXT", "readme.txt", "ReadMe.Txt"}) {
    EXPECT_TRUE(SharedLibrary::is_readme(name)) << name;
  }
  // The whole text is compared, not the last piece of a path, so "a/README.txt" is refused.
  for (const char* name : {"README.md", "README", "README.txt.bak", "a/README.txt", ""}) {
    EXPECT_FALSE(SharedLibrary::is_readme(name)) << name;
  }
}

}  // namespace
}  // namespace corvelin
