/*
 * Runs the folder walk on a real project tree on disk and checks which files become jobs, which
 * stay behind and with what words. The fixture writes the tree and fills a plan with its folders
 * and the open project. The walk tests hand that plan to walk_folder and then look at jobs and
 * left-out records keyed by path, so the order in which the walk visits files doesn't matter. The
 * last two tests call the path questions and the grouping directly, without a walk.
 */
#include "api/archive/archive_walk.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "api/archive/testing/archive_files.h"

namespace corvelin {
namespace {

namespace fs = std::filesystem;

using archive_testing::write_file;

// Points HOME at the temporary folder for the length of each test, which is why the expected texts
// can name outside files as ~/outside. The process id in the folder's name keeps test processes
// that run at the same time apart.
class ArchiveWalkTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("corvelin-walk-" + std::to_string(::getpid()));
    // Files left by an earlier process with the same id would turn up in the lists the tests
    // compare.
    fs::remove_all(dir_);
    project_ = dir_ / "proj";
    // The value is copied into a string because the pointer from getenv may not outlive the setenv
    // below.
    const char* home = std::getenv("HOME");
    if (home) home_ = home;
    ::setenv("HOME", dir_.c_str(), 1);

    // The tests count these contents by length: 10 bytes for a.mov, 7 for the proxy p1.mov, 3 for
    // y.js and 4 for o.mov.
    write_file(project_ / "Demo.vantle", "{}");
    write_file(project_ / "a.mov", "0123456789");
    write_file(project_ / "media" / "b.mov", std::string(20, 'b'));
    write_file(project_ / "media" / "c.mov", "ccccc");
    write_file(project_ / "archive.json", "{}");
    write_file(project_ / ".DS_Store", "x");
    write_file(project_ / "media" / ".DS_Store", "x");
    write_file(project_ / ".a.mov.vantle-copy", "partial");
    write_file(project_ / ".vantle" / "Demo.journal.jsonl", "j");
    write_file(project_ / ".vantle" / "Demo.undo.json", "u");
    write_file(project_ / ".vantle" / "Demo.review.json", "r");
    write_file(project_ / ".vantle" / "Demo.lock", "l");
    write_file(project_ / ".vantle" / "Demo.history.jsonl", "h");
    write_file(project_ / ".vantle" / "backups" / "Demo 2025-01-02 03.04.05.vantle", "{}");
    write_file(project_ / ".vantle" / "cache" / "proxy" / "p1.mov", "1234567");
    write_file(project_ / ".vantle" / "cache" / "waveform" / "w1.bin", "ww");
    write_file(project_ / ".vantle" / "cache" / "waveform" / ".w2.partial", "w");
    write_file(project_ / "node_modules" / "x" / "y.js", "abc");
    write_file(project_ / "web" / "node_modules" / "z.js", "z");
    write_file(dir_ / "outside" / "o.mov", "oooo");
    // Four cases of a link: to a file inside the project, to a file outside it, to nothing
    // (gone.mov isn't written) and to a folder outside.
    fs::create_symlink(project_ / "a.mov", project_ / "link in.mov");
    fs::create_symlink(dir_ / "outside" / "o.mov", project_ / "link out.mov");
    fs::create_symlink(project_ / "gone.mov", project_ / "dangling.mov");
    fs::create_symlink(dir_ / "outside", project_ / "link dir");

    plan_.project_folder = project_folder::ProjectFolder::create(project_);
    // Where the temporary folder is itself behind a link this differs from project_, so job
    // sources are compared with the real path.
    plan_.real_project_folder = *archive_plan::real_path(project_);
    plan_.target_folder = dir_ / "dest" / "proj";
    plan_.entries.push_back(ProjectEntry{Project{}, project_ / "Demo.vantle", 1, true});
  }
  void TearDown() override {
    if (home_) ::setenv("HOME", home_->c_str(), 1);
    std::error_code ignored;
    // The unreadable-folder test takes every right from this folder, and without them remove_all
    // couldn't empty it. The error code absorbs the failure in tests that have no such folder.
    fs::permissions(project_ / "locked", fs::perms::owner_all, ignored);
    fs::remove_all(dir_);
  }

  // The pointers lead into plan_.folder_jobs, so the map holds only while that vector stays
  // unchanged.
  std::map<std::string, const Job*> jobs_by_path() const {
    std::map<std::string, const Job*> out;
    for (const Job& job : plan_.folder_jobs) out[job.planned] = &job;
    return out;
  }
  std::map<std::string, LeftOut> left_out() const {
    std::map<std::string, LeftOut> out;
    for (const LeftOut& left : plan_.left_out) out[left.path] = left;
    return out;
  }

  fs::path dir_;
  fs::path project_;
  std::optional<std::string> home_;
  Plan plan_;
};

// Without the cache option a waveform file still travels, flagged as cache, while the proxy folder
// stays behind as one record. Scratch copies, .DS_Store, archive.json and the session's journal,
// undo, review and lock files appear in neither list.
TEST_F(ArchiveWalkTest, FilesTravelAndSessionFilesCachesPackagesAndLinksStay) {
  archive_walk::walk_folder(false, plan_);
  std::vector<std::string> travelled;
  for (const auto& [path, job] : jobs_by_path()) travelled.push_back(path);
  EXPECT_EQ(travelled, (std::vector<std::string>{
                           ".vantle/Demo.history.jsonl", ".vantle/backups/Demo 2025-01-02 03.04.05.vantle",
                           ".vantle/cache/waveform/w1.bin", "a.mov", "link in.mov", "media/b.mov", "media/c.mov"}));
  const auto jobs = jobs_by_path();
  EXPECT_TRUE(jobs.at(".vantle/cache/waveform/w1.bin")->cache);
  EXPECT_FALSE(jobs.at("a.mov")->cache);
  // A link to a file inside travels as a copy of its target at the link's place.
  EXPECT_EQ(jobs.at("link in.mov")->source, fs::path(plan_.real_project_folder) / "a.mov");
  EXPECT_EQ(jobs.at("link in.mov")->original, (project_ / "link in.mov").string());
  // This is the size of a.mov behind the link, not the length of the path the link holds.
  EXPECT_EQ(jobs.at("link in.mov")->bytes, 10);
  EXPECT_EQ(jobs.at("media/b.mov")->kind, ArchivedKind::folder);
  // The name is recorded at the link's own place, where the archiver looks it up for a reference
  // that goes through the link.
  EXPECT_TRUE(plan_.walked_names.count("link in.mov"));

  const auto left = left_out();
  std::vector<std::string> paths;
  for (const auto& [path, record] : left) paths.push_back(path);
  EXPECT_EQ(paths, (std::vector<std::string>{".vantle/cache/proxy", "dangling.mov", "link dir", "link out.mov",
                                             "node_modules", "web/node_modules"}));
  // One file of three bytes: y.js counts although it lies a folder deeper.
  EXPECT_EQ(left.at("node_modules"), (LeftOut{"node_modules", "npm packages, which `npm install` puts back", 1, 3}));
  EXPECT_EQ(left.at(".vantle/cache/proxy"),
            (LeftOut{".vantle/cache/proxy",
                     "proxies, which the engine makes again for what the edit uses when the archive is opened "
                     "(--with-cache keeps them)",
                     1, 7}));
  EXPECT_EQ(left.at("dangling.mov"), (LeftOut{"dangling.mov", "a link to something that isn't there", 0, 0}));
  EXPECT_EQ(left.at("link out.mov"),
            (LeftOut{"link out.mov", "a link to a file outside the project folder (~/outside/o.mov)", 1, 4}));
  EXPECT_EQ(left.at("link dir").why,
            "a link to a folder (~/outside); links aren't copied, but files the project uses through it are "
            "brought in");
  // The archiver compares this real path with its job sources, and drops the left-out record when
  // a job brings the file in.
  EXPECT_EQ(plan_.link_targets.at("link out.mov"), *archive_plan::real_path(dir_ / "outside" / "o.mov"));
  EXPECT_EQ(plan_.link_targets.count("dangling.mov"), 0u);
  EXPECT_TRUE(plan_.warnings.empty());
}

TEST_F(ArchiveWalkTest, WithCacheTheRebuildableCacheTravelsFlagged) {
  archive_walk::walk_folder(true, plan_);
  const auto jobs = jobs_by_path();
  ASSERT_TRUE(jobs.count(".vantle/cache/proxy/p1.mov"));
  EXPECT_TRUE(jobs.at(".vantle/cache/proxy/p1.mov")->cache);
  EXPECT_FALSE(jobs.count(".vantle/cache/waveform/.w2.partial"));
  EXPECT_FALSE(left_out().count(".vantle/cache/proxy"));
  EXPECT_TRUE(left_out().count("node_modules"));
}

TEST_F(ArchiveWalkTest, AnUnreadableFolderBecomesAWarning) {
  write_file(project_ / "locked" / "x.mov", "x");
  fs::permissions(project_ / "locked", fs::perms::none);
  if (::geteuid() != 0) {
    archive_walk::walk_folder(false, plan_);
    EXPECT_EQ(plan_.warnings,
              (std::vector<std::string>{"Couldn't read locked, so it isn't in the archive: Permission denied"}));
    return;
  }
  // The superuser lists every folder: walk as nobody in a child process.
  const std::string report = archive_testing::in_child([&] {
    // The group changes first, since setgid would be refused once setuid has given up the
    // superuser's rights. If either call fails, the returned text makes the comparison below fail.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) return std::string("no other user");
    archive_walk::walk_folder(false, plan_);
    // What the child writes into its plan doesn't reach this process, so the warnings come back as
    // text.
    std::string warnings;
    for (const std::string& warning : plan_.warnings) warnings += warning + "\n";
    return warnings;
  });
  EXPECT_EQ(report, "Couldn't read locked, so it isn't in the archive: Permission denied\n");
}

TEST(ArchiveWalkTests, ScratchCacheAndEmptyFolderTests) {
  // Whole parts must match, and in this order: caches isn't cache, and a cache folder above
  // .vantle is an ordinary one.
  EXPECT_TRUE(archive_walk::is_cache(".vantle/cache/waveform/a"));
  EXPECT_TRUE(archive_walk::is_cache("x/.vantle/cache"));
  EXPECT_FALSE(archive_walk::is_cache(".vantle/caches/a"));
  EXPECT_FALSE(archive_walk::is_cache("cache/.vantle"));

  // A temporary copy needs both the leading dot and the ending. A dot alone marks scratch only
  // below .vantle/cache, where a file inside a hidden folder counts too.
  EXPECT_TRUE(archive_walk::is_scratch("media/.a.mov.vantle-copy"));
  EXPECT_TRUE(archive_walk::is_scratch(".vantle-copy"));
  EXPECT_FALSE(archive_walk::is_scratch("x.vantle-copy"));
  EXPECT_TRUE(archive_walk::is_scratch(".vantle/cache/proxy/.tmp/a"));
  EXPECT_FALSE(archive_walk::is_scratch(".vantle/.cache/a"));
  EXPECT_FALSE(archive_walk::is_scratch(".hidden/a.mov"));

  // Fifteen is the length of the expected beginning. With no reason at all, value_or gives an
  // empty text and the comparison fails.
  EXPECT_EQ(archive_walk::why_left_out("a/.vantle/cache/matte", "matte", false).value_or("").substr(0, 15),
            "cutout mattes, ");
  EXPECT_FALSE(archive_walk::why_left_out(".vantle/cache/transcript", "transcript", false));
  EXPECT_FALSE(archive_walk::why_left_out("cache/proxy", "proxy", false));

  const fs::path dir = fs::temp_directory_path() / ("corvelin-empty-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  write_file(dir / "only" / ".DS_Store", "x");
  write_file(dir / "hidden" / ".x", "x");
  fs::create_directories(dir / "none");
  EXPECT_TRUE(archive_walk::is_empty_folder(dir / "only"));
  EXPECT_TRUE(archive_walk::is_empty_folder(dir / "none"));
  EXPECT_FALSE(archive_walk::is_empty_folder(dir / "hidden"));
  // A folder that isn't there and a plain file both answer no instead of raising an error.
  EXPECT_FALSE(archive_walk::is_empty_folder(dir / "missing"));
  EXPECT_FALSE(archive_walk::is_empty_folder(dir / "hidden" / ".x"));
  fs::remove_all(dir);
}

// The two files below media add up to 25 bytes. a.mov and b.mov tie at 10, so their paths decide
// the order.
TEST(ArchiveWalkTests, FolderPartsLargestFirst) {
  std::vector<Job> jobs;
  for (const auto& [path, bytes] : std::vector<std::pair<std::string, std::int64_t>>{
           {"a.mov", 10}, {"media/b.mov", 20}, {"media/c.mov", 5}, {"b.mov", 10}})
    jobs.push_back(Job::create(ArchivedKind::folder, path, path, path, bytes, false, Date{}));
  EXPECT_EQ(archive_walk::parts(jobs),
            (std::vector<FolderPart>{{"media/", 2, 25}, {"a.mov", 1, 10}, {"b.mov", 1, 10}}));
}

}  // namespace
}  // namespace corvelin
