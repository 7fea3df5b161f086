/*
 * Checks the review log's JSON text in memory and its handling of files on disk. The TEST cases
 * encode and decode without files; the TEST_F cases each work in a folder that SetUp creates and
 * TearDown deletes. Their load helper captures standard error, so a case can check the message
 * along with the log. The entry function supplies the filled-in sample for the cases that encode
 * or save.
 */
#include "core/review/review_log.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/files/read_whole_file.h"
#include "core/project_store/project_file.h"

namespace corvelin {
namespace {

namespace fs = std::filesystem;

class ReviewLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process id and the test name keep test programs that run at the same time out of each
    // other's folders.
    dir_ = fs::temp_directory_path() / fmt::format("corvelin-review-log-{}-{}", ::getpid(), info->name());
    // A run that ended before TearDown may have left a folder of the same name.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path file() const { return dir_ / "timeline.review.json"; }
  fs::path aside(const char* suffix = ".unreadable") const {
    fs::path p = file();
    // Appends to the file name itself, giving "timeline.review.json.unreadable"; the / operator
    // would name a child of the file.
    p += suffix;
    return p;
  }
  static void put(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // The stream closes when the function returns, so the bytes are on file before the test goes
    // on.
    out << bytes;
  }
  static std::string contents(const fs::path& path) { return read_whole_file(path).value_or("<missing>"); }

  // Loads the file, catching what the load writes to standard error.
  ReviewLog load(std::string* diagnostics = nullptr) const {
    ::testing::internal::CaptureStderr();
    ReviewLog log = ReviewLog::load(file());
    // This call also ends the capture, so it is made even when the caller wants no diagnostics.
    const std::string said = ::testing::internal::GetCapturedStderr();
    if (diagnostics) *diagnostics = said;
    return log;
  }

  fs::path dir_;
};

ReviewEntry entry(std::int64_t revision) {
  ReviewEntry e;
  e.revision = revision;
  e.label = "Trim the intro";
  e.author = "agent:claude";
  // A whole second, because the date's text form shows no fraction and the entry must compare
  // equal after a round trip.
  e.date = Date{763'000'000};
  e.changed = {"clip_a"};
  e.before = {{"clip_a", "2f/9"}};
  ReviewRemoval removal;
  removal.trackID = "trk_v";
  // One second in flicks, which the JSON shows as a duration of 1.
  removal.duration = Time{Time::per_second};
  removal.from = {"clip_b"};
  e.removals = {removal};
  return e;
}

TEST(ReviewLog, EncodesPrettyWithSortedKeysAndSlashesAsTheyAre) {
  ReviewLog log;
  log.entries = {entry(3)};
  // The comparison is exact, so it also fixes the layout: an empty list takes a blank line between
  // its brackets, and "2f/9" keeps its slash.
  EXPECT_EQ(log.encode(), R"({
  "entries" : [
    {
      "added" : [

      ],
      "author" : "agent:claude",
      "away" : [

      ],
      "before" : {
        "clip_a" : "2f/9"
      },
      "changed" : [
        "clip_a"
      ],
      "date" : "2025-03-07T00:26:40Z",
      "label" : "Trim the intro",
      "removals" : [
        {
          "duration" : 1,
          "from" : [
            "clip_b"
          ],
          "offset" : 0,
          "time" : 0,
          "trackID" : "trk_v"
        }
      ],
      "revision" : 3,
      "transitions" : [

      ]
    }
  ],
  "version" : 1
})");
  EXPECT_EQ(ReviewLog::decode(log.encode()).value(), log);
}

TEST(ReviewLog, DecodingKeepsTheVersionAndDefaultsWhatIsMissing) {
  const struct {
    const char* json;
    std::int64_t version;
    std::size_t entries;
  } cases[] = {
      {"{}", 1, 0},
      {R"({"version":null,"entries":null})", 1, 0},
      {R"({"version":7,"entries":[{}]})", 7, 1},
      {R"({"entries":[{"label":"x"},{}],"other":true})", 1, 2},
  };
  // Each log is also encoded and decoded again, which shows that filled-in defaults survive a
  // save. The unknown key "other" is accepted, and an empty object still counts as an entry.
  for (const auto& c : cases) {
    const ReviewLog log = ReviewLog::decode(c.json).value();
    EXPECT_EQ(log.version, c.version) << c.json;
    EXPECT_EQ(log.entries.size(), c.entries) << c.json;
    EXPECT_EQ(ReviewLog::decode(log.encode()).value(), log) << c.json;
  }
}

TEST_F(ReviewLogTest, AMissingFileLoadsEmptyAndSaysNothing) {
  std::string said;
  const ReviewLog log = load(&said);
  EXPECT_EQ(log, ReviewLog{});
  EXPECT_EQ(log.version, 1);
  EXPECT_EQ(said, "");
}

TEST_F(ReviewLogTest, AFileThatDoesNotReadLoadsEmptyAndIsKeptAside) {
  // The samples fail at different depths: broken JSON, a top level that is no object, a byte that
  // is not UTF-8, and fields of the wrong type or value. One bad entry condemns the log even when
  // the entry before it is fine.
  const char* damaged[] = {
      "",
      "{\"entries\":[",
      "[]",
      "\xff",
      R"({"version":"1"})",
      R"({"entries":{}})",
      R"({"entries":[{"date":"not a date"}]})",
      R"({"entries":[{"added":["a"]},{"removals":[{"time":1}]}]})",
      R"({"entries":[{"removals":[{"trackID":"t","anchorEdge":"middle"}]}]})",
      R"({"entries":[{"label":["Edit"]}]})",
  };
  for (const char* bytes : damaged) {
    // Starting from an empty folder lets each file go aside under the plain name; otherwise the
    // second would be numbered.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    put(file(), bytes);
    std::string said;
    EXPECT_EQ(load(&said), ReviewLog{}) << bytes;
    EXPECT_FALSE(fs::exists(file())) << bytes;
    EXPECT_EQ(contents(aside()), bytes);
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find(aside().string()), std::string::npos) << said;
  }
}

TEST_F(ReviewLogTest, KeptFilesAreNumberedAndNeverReplaced) {
  put(file(), "first");
  load();
  put(file(), "second");
  load();
  fs::create_directory(file());  // a folder in the file's place goes aside too
  load();
  EXPECT_EQ(contents(aside()), "first");
  // The first file kept has no number, so numbering starts at 2.
  EXPECT_EQ(contents(aside(".unreadable-2")), "second");
  EXPECT_TRUE(fs::is_directory(aside(".unreadable-3")));
  EXPECT_FALSE(fs::exists(file()));
}

TEST_F(ReviewLogTest, AFileLargerThanTheCapIsKeptAside) {
  // The spaces are legal between the brackets, so only the size makes this file unacceptable.
  put(file(), "{\"entries\":[" + std::string(ReviewLog::max_file_bytes, ' ') + "]}");
  EXPECT_EQ(load(), ReviewLog{});
  // The text around the spaces is 12 characters before and 2 after, hence 14.
  EXPECT_EQ(fs::file_size(aside()), ReviewLog::max_file_bytes + 14);
}

TEST_F(ReviewLogTest, SavesAndLoadsBackKeepingTheVersion) {
  ReviewLog log;
  log.version = 7;
  log.entries = {entry(3), entry(4)};
  // Neither folder above the file exists yet, so save has to create both.
  const fs::path nested = dir_ / "state" / "deeper" / "timeline.review.json";
  ASSERT_TRUE(log.save(nested));
  EXPECT_EQ(contents(nested), log.encode());
  EXPECT_EQ(ReviewLog::load(nested), log);
}

TEST_F(ReviewLogTest, TheLogOfAPrivateProjectIsPrivate) {
  const fs::path project = dir_ / "timeline.vantle";
  // The temporary stream closes at the end of this statement, so the file exists when its
  // permissions are set.
  std::ofstream(project) << "{}";
  fs::permissions(project, fs::perms::owner_read | fs::perms::owner_write);
  ReviewLog log;
  log.entries = {entry(1)};
  ASSERT_TRUE(log.save(file(), ProjectFile::sidecar_mode(project, 0644)));
  struct stat info {};
  ASSERT_EQ(::stat(file().c_str(), &info), 0);
  // The mask 07777 drops the file type bits from st_mode. A usual process mask such as 022 takes
  // nothing from 0600.
  EXPECT_EQ(info.st_mode & 07777, 0600u);
}

TEST_F(ReviewLogTest, SavingAnEmptyLogDeletesTheFile) {
  ReviewLog log;
  log.entries = {entry(1)};
  ASSERT_TRUE(log.save(file()));
  log.entries.clear();
  ASSERT_TRUE(log.save(file()));
  EXPECT_FALSE(fs::exists(file()));
  EXPECT_TRUE(log.save(file()));  // nothing there: nothing to do

  fs::create_directory(file());
  // lstat finds the folder, so save goes on to unlink, which on Linux refuses a folder with this
  // error.
  EXPECT_EQ(log.save(file()).error(), std::errc::is_a_directory);
}

}  // namespace
}  // namespace corvelin
