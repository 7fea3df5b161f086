/*
 * Checks the overlay table, the search for the overlays folder and the lookup of files inside it.
 * The search is tested through folder_for with made-up paths, which keeps nothing between calls.
 * Only the last test uses the process-wide folder, because its first answer stays for the rest of
 * the run.
 */
#include "media/render/graphics/overlays.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace corvelin::overlays {
namespace {

namespace fs = std::filesystem;

TEST(Overlays, TheCatalogue) {
  const auto entries = all();
  ASSERT_EQ(entries.size(), 10u);
  EXPECT_EQ(entries.front().id, "amber-leak");
  EXPECT_EQ(entries.back().id, "soft-vignette");
  EXPECT_EQ(
      std::count_if(entries.begin(), entries.end(), [](const Overlay& o) { return o.kind == OverlayKind::lightLeak; }),
      6);
  const auto* grain = find("film-grain");
  ASSERT_TRUE(grain);
  EXPECT_EQ(grain->blend, BlendMode::overlay);
  EXPECT_EQ(grain->opacity, 0.5);
  EXPECT_EQ(grain->length, 10);
  EXPECT_EQ(grain->credit(),
            "Film grain (film texture), by Nimbrello. Nimbrello's own work, drawn by scripts/overlays/make_overlays: "
            "free to use in any video, commercial or not, no credit needed.");
  EXPECT_EQ(find("soft-vignette")->project_path(), "assets/overlays/soft-vignette.mp4");
  // Compares addresses, not contents: a lookup must return the table's own entry rather than a
  // copy.
  EXPECT_EQ(find("amber-leak"), &entries.front());
  EXPECT_FALSE(find("Amber-Leak"));
  EXPECT_FALSE(find(""));
  EXPECT_EQ(label(OverlayKind::lightLeak), "Light leak");
}

class OverlaysFolder : public testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("corvelin-overlays-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override { fs::remove_all(root_); }
  // A few bytes of text are enough, since the lookup asks only whether a regular file exists and
  // never opens the movie.
  void put(const fs::path& file) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "movie";
  }
  fs::path root_;
};

TEST_F(OverlaysFolder, BesideTheExecutableThenTheOverride) {
  // The executable is never created; only its path is used to work out the neighbouring folders.
  const fs::path exe = root_ / "app/bin/corvelin";
  const auto override_folder = root_ / "own";
  put(override_folder / "amber-leak.mp4");
  EXPECT_EQ(folder_for(exe, override_folder.string()), override_folder);
  EXPECT_FALSE(folder_for(exe, std::string()));

  put(root_ / "app/bin/Overlays/rose-leak.mp4");
  // Gives the folder an entry with the right name but the wrong type, so a check for mere
  // existence would wrongly accept it and the override would not be reached.
  fs::create_directories(root_ / "app/bin/Overlays/amber-leak.mp4");  // a folder, not a movie
  EXPECT_EQ(folder_for(exe, override_folder.string()), override_folder) << "the first entry's movie is missing";
  fs::remove(root_ / "app/bin/Overlays/amber-leak.mp4");
  put(root_ / "app/bin/Overlays/amber-leak.mp4");
  EXPECT_EQ(folder_for(exe, override_folder.string()), root_ / "app/bin/Overlays");
  // Both neighbouring folders now qualify, so this settles their order: Resources comes before the
  // folder next to the executable. The expected path has no ".." in it.
  put(root_ / "app/Resources/Overlays/amber-leak.mp4");
  EXPECT_EQ(folder_for(exe, override_folder.string()), root_ / "app/Resources/Overlays") << "standardised";
}

// The only test that asks for the process's folder: it points CORVELIN_OVERLAYS at its own before the first ask.
TEST_F(OverlaysFolder, FilesAndPostersAreLookedForOnEveryCall) {
  const auto own = root_ / "library";
  put(own / "amber-leak.mp4");
  put(own / "posters/amber-leak.png");
  ::setenv("CORVELIN_OVERLAYS", own.c_str(), 1);
  // This call fixes the folder for the whole process. If it found another one, the checks below
  // would mean nothing, so the test stops here.
  ASSERT_EQ(folder(), own) << "no overlays are built beside the test executable";
  const auto& amber = all().front();
  EXPECT_EQ(amber.file(), own / "amber-leak.mp4");
  EXPECT_EQ(amber.poster(), own / "posters/amber-leak.png");
  EXPECT_FALSE(amber.moving_poster());
  EXPECT_FALSE(find("sunburst")->file());
  // The folder is remembered but its files are not, so deleting the poster must show on the very
  // next call.
  fs::remove(own / "posters/amber-leak.png");
  EXPECT_FALSE(amber.poster());
  ::unsetenv("CORVELIN_OVERLAYS");
}

}  // namespace
}  // namespace corvelin::overlays
