/*
 * Checks loading against real files in a temporary folder: a good file, damaged ones, a missing
 * one and one with too new a schema. Each test writes or damages the file that file_ names and
 * then compares what load answers, mostly through failure(), which turns the outcome into one
 * string.
 */
#include "api/session/project_load.h"

#include <unistd.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/model/project.h"
#include "core/project_store/project_file.h"

namespace corvelin::project_session {
namespace {

namespace fs = std::filesystem;

class ProjectLoad : public testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running side by side apart; the removal that follows
    // clears what an earlier process with the same id may have left.
    dir_ = fs::temp_directory_path() / ("corvelin-load-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    file_ = dir_ / "p.vantle";
  }
  void TearDown() override { fs::remove_all(dir_); }
  // The temporary stream closes at the end of the statement, so the text is on file before the
  // next load reads it.
  void write(const std::string& text) { std::ofstream(file_) << text; }
  std::string failure() {
    const auto loaded = load(file_);
    return loaded ? "loaded" : loaded.error().code + ": " + loaded.error().message;
  }

  fs::path dir_;
  fs::path file_;
};

TEST_F(ProjectLoad, LoadsAndNamesWhatWentWrong) {
  ASSERT_TRUE(ProjectFile::save(Project::create("P"), 7, file_).has_value());
  const auto loaded = load(file_);
  ASSERT_TRUE(loaded.has_value());
  EXPECT_EQ(loaded->first.name, "P");
  EXPECT_EQ(loaded->second, 7);

  write("{not json");
  EXPECT_EQ(failure(), "invalid: p.vantle couldn't be read: The given data was not valid JSON.");
  // Valid JSON that is no project: the middle of the message is the decoder's wording, so just its
  // start and its closing full stop are checked.
  write("[]");
  EXPECT_TRUE(failure().starts_with("invalid: p.vantle couldn't be read: ")) << failure();
  EXPECT_TRUE(failure().ends_with(".")) << failure();

  fs::remove(file_);
  EXPECT_TRUE(failure().starts_with("internalError: ")) << failure();
}

// The sentence names the folder that really holds the backups: a project inside a package keeps them in its
// ".state" folder.
TEST_F(ProjectLoad, PointsAtTheNewestBackup) {
  for (const auto& [file, folder] : std::vector<std::pair<fs::path, std::string>>{
           {dir_ / "p.vantle", ".vantle/backups/"}, {dir_ / "Old.scrivala" / "Twin" / "p.vantle", ".state/backups/"}}) {
    // write() and failure() both work on file_, so pointing it at each case's path is enough to
    // move them there.
    file_ = file;
    fs::create_directories(file_.parent_path());
    ASSERT_TRUE(ProjectFile::save_keeping(Project::create("P"), 1, file_, 10).has_value());
    ASSERT_TRUE(ProjectFile::save_keeping(Project::create("P"), 2, file_, 10).has_value());
    ASSERT_TRUE(ProjectFile::save_keeping(Project::create("P"), 3, file_, 10).has_value());
    const auto backups = ProjectFile::backups(file_);
    ASSERT_FALSE(backups.empty());
    ASSERT_TRUE(fs::is_directory(file_.parent_path() / folder)) << folder;
    write("{not json");
    EXPECT_EQ(failure(),
              "invalid: p.vantle couldn't be read: The given data was not valid JSON. The previous saves are in " +
                  folder + " next to it; the newest is \"" + backups.back().filename().string() +
                  "\". Copy one over p.vantle to go back to it.");
  }
}

TEST_F(ProjectLoad, RefusesANewerSchema) {
  Project newer = Project::create("P");
  newer.schemaVersion = 99;
  ASSERT_TRUE(ProjectFile::save(newer, 1, file_).has_value());
  const auto loaded = load(file_);
  ASSERT_FALSE(loaded.has_value());
  // A newer schema must not be reported like a file that could not be read, whose code is
  // "internalError".
  EXPECT_NE(loaded.error().code, "internalError");
}

}  // namespace
}  // namespace corvelin::project_session
