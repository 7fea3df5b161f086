#include "api/archive/archive_checks.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "api/archive/testing/archive_files.h"

#include "api/testing/child_lock_holder.h"
#include "core/project_store/project_file.h"

namespace corvelin {
namespace {

namespace fs = std::filesystem;

using archive_testing::write_file;

// Replaces the ID given by Project::create with a fixed one, so a saved file can belong to
// "prj_demo" or to some other project at will.
Project project_with_id(std::string id) {
  Project project = Project::create("P");
  project.id = std::move(id);
  return project;
}

// Holds the arguments archive_folder needs, rebuilt for each test. The ID "prj_demo" in choose is
// the one the tests must save to make a folder count as this project's archive.
class ArchiveChecksTest : public testing::Test {
 protected:
  void SetUp() override {
    // The process ID keeps test processes running side by side out of each other's folders, and
    // the removal that follows clears what an earlier run with the same ID left.
    dir_ = fs::temp_directory_path() / ("corvelin-checks-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    project_ = dir_ / "Demo";
    fs::create_directories(project_ / "sub");
    fs::create_directories(dir_ / "dest");
    folder_ = project_folder::ProjectFolder::create(project_);
    // The project folder must exist by now: real_path is dereferenced without a test, so it has to
    // resolve.
    real_ = *archive_plan::real_path(project_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  Result<fs::path, ServiceError> choose(const fs::path& destination) {
    return archive_checks::archive_folder(project_folder::standardized(destination), folder_, real_, "prj_demo");
  }

  fs::path dir_;
  fs::path project_;
  project_folder::ProjectFolder folder_ = project_folder::ProjectFolder::create({});
  std::string real_;
};

TEST_F(ArchiveChecksTest, DestinationMustBeAFolderOutsideTheProject) {
  write_file(dir_ / "file", "x");
  // This link's own path lies outside the project and only its resolved path lies inside, so
  // comparing unresolved paths would let it through.
  fs::create_symlink(project_ / "sub", dir_ / "into project");
  struct Case {
    fs::path destination;
    std::string code;
    std::string message;
  };
  const std::string inside =
      "The archive can't go inside the project's own folder. Pick a folder outside " + project_.string() + ".";
  const std::vector<Case> cases = {
      {dir_ / "nowhere", "notFound",
       "There's no folder at " + (dir_ / "nowhere").string() +
           " to archive into. If it's on another computer, check the share is mounted."},
      {dir_ / "file", "notFound",
       "There's no folder at " + (dir_ / "file").string() +
           " to archive into. If it's on another computer, check the share is mounted."},
      {project_, "invalid", inside},
      {project_ / "sub", "invalid", inside},
      {dir_ / "into project", "invalid", inside},
  };
  for (const Case& c : cases) {
    auto chosen = choose(c.destination);
    // Stops the test here if a folder was chosen, since the lines below read an error that would
    // not be there.
    ASSERT_FALSE(chosen.has_value()) << c.destination;
    EXPECT_EQ(chosen.error().code, c.code) << c.destination;
    EXPECT_EQ(chosen.error().message, c.message);
  }
}

// The steps build on each other: each adds to the folders left by the one before, so their order
// matters.
TEST_F(ArchiveChecksTest, ArchiveFolderNameReusesArchivesOfThisProjectAndEmptyFolders) {
  const fs::path dest = dir_ / "dest";
  // value_or turns a refusal into an empty path, which shows up as a mismatch instead of a bad
  // access.
  EXPECT_EQ(choose(dest).value_or(""), dest / "Demo");

  // Another project's archive there: the next number.
  fs::create_directories(dest / "Demo");
  ASSERT_TRUE(ProjectFile::save(project_with_id("prj_other"), 1, dest / "Demo" / "Demo.vantle").has_value());
  EXPECT_EQ(choose(dest).value_or(""), dest / "Demo 2");
  // "Demo 2" holds only ".DS_Store": empty, so taken.
  write_file(dest / "Demo 2" / ".DS_Store", "x");
  EXPECT_EQ(choose(dest).value_or(""), dest / "Demo 2");
  // A hidden file makes it someone else's.
  write_file(dest / "Demo 2" / ".notes", "x");
  EXPECT_EQ(choose(dest).value_or(""), dest / "Demo 3");
  // A folder holding only a project file of this project is an archive of it.
  fs::create_directories(dest / "Demo 3");
  ASSERT_TRUE(ProjectFile::save(project_with_id("prj_demo"), 1, dest / "Demo 3" / "Copy.vantle").has_value());
  EXPECT_EQ(choose(dest).value_or(""), dest / "Demo 3");
  EXPECT_TRUE(archive_checks::is_archive(dest / "Demo 3", "prj_demo"));
  // So is one whose manifest names it, even with another project's file beside it.
  ArchiveManifest manifest;
  manifest.project = {"prj_demo", "P", "Demo.vantle"};
  ASSERT_TRUE(manifest.write(dest / "Demo").has_value());
  // Candidates are tried from the lowest number up, so "Demo" wins although "Demo 3" is still an
  // archive of this project.
  EXPECT_EQ(choose(dest).value_or(""), dest / "Demo");
  // A file at the name, not a folder, is passed over.
  EXPECT_FALSE(archive_checks::is_archive(dest / "Demo 2", "prj_demo"));
}

TEST_F(ArchiveChecksTest, NoFreeNameUpTo999IsRefused) {
  const fs::path dest = dir_ / "dest";
  // "Demo" gets a file inside because an empty folder would be accepted. The other 998 names are
  // taken by plain files, which are neither empty folders nor archives.
  write_file(dest / "Demo" / "x", "x");
  for (int n = 2; n <= 999; ++n) write_file(dest / ("Demo " + std::to_string(n)), "taken");
  auto chosen = choose(dest);
  ASSERT_FALSE(chosen.has_value());
  EXPECT_EQ(chosen.error().code, "invalid");
  EXPECT_EQ(chosen.error().message, "Couldn't find a free name for the archive in " + dest.string() + ".");
}

TEST_F(ArchiveChecksTest, AnArchivedCopyOpenInAnotherProcessRefusesTheRun) {
  const fs::path target = dir_ / "dest" / "Demo";
  // Only the file names matter to this check: it joins them to the target folder and never reads
  // the projects.
  const std::vector<ProjectEntry> entries = {{Project{}, project_ / "Demo.vantle", 1, true},
                                             {Project{}, project_ / "Other.vantle", 1, false}};
  EXPECT_TRUE(archive_checks::check_open_copies(target, entries).has_value());  // nothing there at all

  // The lock is on the second entry's copy, so the check has to get past the first, unlocked one
  // to find it. A child process holds it to play the part of the running app.
  auto holder = test_lock_holder::hold_in_child(target / "Other.vantle", SessionOwner::app);
  ASSERT_TRUE(holder.holding);
  auto refused = archive_checks::check_open_copies(target, entries);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().code, "locked");
  EXPECT_EQ(refused.error().message,
            "The archive's copy of Other.vantle is open in the app. Close it there and archive again.");
  // The same call passes once the lock is gone, which shows that the lock caused the refusal and
  // not the files left beside it.
  holder.release();
  EXPECT_TRUE(archive_checks::check_open_copies(target, entries).has_value());
}

TEST_F(ArchiveChecksTest, SpaceCountsOnlySourcesOnAnotherVolume) {
  write_file(dir_ / "same.mov", std::string(10, 'x'));
  Plan plan;
  // Neither "Demo" nor "not yet" exists, so the check has to climb two levels to reach "dest".
  plan.target_folder = dir_ / "dest" / "Demo" / "not yet";
  // The job claims 900'000 bytes although the file holds 10, as the check adds up the sizes in the
  // plan. Were this source counted, the message would speak of far more than 5 KB.
  plan.outside_jobs.push_back(
      Job::create(ArchivedKind::media, dir_ / "same.mov", "", "media/same.mov", 900'000, false, Date{}));
  plan.outside_jobs.push_back(
      Job::create(ArchivedKind::media, dir_ / "gone.mov", "", "media/gone.mov", 5'000, false, Date{}));

  // The stub captures both variables by reference: measured reports the folder it was asked about,
  // and later changes to free take effect without a new stub.
  fs::path measured;
  std::optional<std::uint64_t> free = 1'500;
  const disk::AvailableBytes stub = [&](const fs::path& at) {
    measured = at;
    return free;
  };
  auto refused = archive_checks::check_space(plan, stub);
  EXPECT_EQ(measured, dir_ / "dest");  // the nearest folder that exists
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().code, "unavailable");
  // Only the source that can't be examined counts: the other lies on the target's own volume.
  EXPECT_THAT(refused.error().message,
              testing::MatchesRegex("There isn't room: the archive needs 5 KB on .+ and 2 KB is free\\. Nothing was "
                                    "copied\\."));

  // Exactly as much room as needed is enough: 5'000 needed against 5'000 free passes.
  free = 5'000;
  EXPECT_TRUE(archive_checks::check_space(plan, stub).has_value());
  free = 0;  // a volume that reports nothing free isn't checked
  EXPECT_TRUE(archive_checks::check_space(plan, stub).has_value());
  free = std::nullopt;
  EXPECT_TRUE(archive_checks::check_space(plan, stub).has_value());
}

}  // namespace
}  // namespace corvelin
