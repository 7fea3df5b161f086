/*
 * Runs the history log against real files in a temporary folder made afresh for each test. Tests
 * lay down exact bytes, call append, records, last_revision or trim, and compare the file's bytes,
 * its mode bits or the revision numbers that come back. A log holds no contents between calls, so
 * log() can hand out a new one each time, and the file is the state they share. Expected lines are
 * spelled out by hand in line(), so a change of the stored form fails here.
 */
#include "core/history/history_log.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/files/read_whole_file.h"
#include "core/project_store/project_file.h"

namespace corvelin {
namespace {

namespace fs = std::filesystem;

// The folder's name joins the process id and the test's name, so test processes running side by
// side do not touch each other's files.
class HistoryLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::temp_directory_path() / fmt::format("corvelin-history-log-{}-{}", ::getpid(), info->name());
    // A killed run never reaches TearDown; if its process id comes round again, its old log would
    // otherwise be taken for this test's.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path file() const { return dir_ / "p.history.jsonl"; }
  EditHistoryLog log() const { return EditHistoryLog::create(file()); }

  // The stream closes on return, so the bytes are in the file before the next call on a log.
  void write(const std::string& bytes) const {
    std::ofstream out(file(), std::ios::binary | std::ios::trunc);
    out << bytes;
  }
  std::string contents() const { return read_whole_file(file()).value_or("<missing>"); }

  fs::path dir_;
};

// Date{0} is the 2001-01-01T00:00:00Z that line() spells out, so appending edit(n) must write
// exactly line(n).
HistoryRecord edit(std::int64_t revision) {
  return HistoryRecord::create(revision, HistoryRecordKind::edit, "Edit", "user", Date{0});
}

// Doubled braces are fmt's escape for one brace; in the closing run the first pair is the
// placeholder for the revision.
std::string line(std::int64_t revision) {
  return fmt::format(R"({{"author":"user","date":"2001-01-01T00:00:00Z","kind":"edit","label":"Edit","revision":{}}})",
                     revision) +
         "\n";
}

std::vector<std::int64_t> revisions(const std::vector<HistoryRecord>& records) {
  std::vector<std::int64_t> out;
  for (const HistoryRecord& r : records) out.push_back(r.revision);
  return out;
}

TEST_F(HistoryLogTest, TheFileNameAndFolderComeFromThePath) {
  const struct {
    fs::path path;
    std::string name;
    fs::path folder;
  } cases[] = {
      {"/tmp/a/p.history.jsonl", "p.history.jsonl", "/tmp/a"},
      {"p.history.jsonl", "p.history.jsonl", "."},
      {"/tmp/a/", "a", "/tmp"},
      {"", "history.jsonl", "."},
      {"/tmp/a/bad\xff.jsonl", "history.jsonl", "/tmp/a"},
  };
  // A trailing slash still leaves a name, so "/tmp/a/" is the file "a" in "/tmp". The byte 0xff
  // cannot occur in UTF-8, so that name gives way to the default while its folder stays.
  for (const auto& c : cases) {
    const EditHistoryLog made = EditHistoryLog::create(c.path);
    EXPECT_EQ(made.name(), c.name) << c.path;
    EXPECT_EQ(made.file_path(), c.folder / c.name) << c.path;
  }
}

TEST_F(HistoryLogTest, AppendCreatesTheFolderAndEndsATornLineFirst) {
  const EditHistoryLog nested = EditHistoryLog::create(dir_ / "state" / "deeper" / "p.history.jsonl");
  nested.append(edit(1));
  EXPECT_EQ(read_whole_file(nested.file_path()).value_or(""), line(1));

  // The torn line has no line feed. Append must add one first, or record 3 would be glued to the
  // fragment and both would be lost; the fragment itself stays in the file and is skipped on
  // reading.
  write(line(1) + R"({"revision":2,"kind":"ed)");
  log().append(edit(3));
  EXPECT_EQ(contents(), line(1) + R"({"revision":2,"kind":"ed)" + "\n" + line(3));
  EXPECT_EQ(revisions(log().records()), (std::vector<std::int64_t>{1, 3}));
}

TEST_F(HistoryLogTest, AppendingWhereNoFileCanBeMadeIsSilent) {
  fs::create_directories(file());  // a folder in the file's place
  log().append(edit(1));
  EXPECT_TRUE(log().records().empty());
  EXPECT_EQ(log().last_revision(), std::nullopt);
}

TEST_F(HistoryLogTest, RecordsSkipWhatDoesNotRead) {
  EXPECT_TRUE(log().records().empty());  // missing file
  write(line(1) + "\n\n" + "not json\n" +
        R"({"author":"u","date":"2001-01-01T00:00:00Z","kind":"merge","label":"L","revision":2})" + "\n" +
        R"({"revision":3})" + "\n" + "\xff\xfe\n" + line(4) + line(5).substr(0, 20));
  EXPECT_EQ(revisions(log().records()), (std::vector<std::int64_t>{1, 4}));
}

TEST_F(HistoryLogTest, LastRevisionReadsBackFromTheEnd) {
  const std::string padding(1'000, 'x');
  const struct {
    std::string name;
    std::string bytes;
    std::optional<std::int64_t> revision;
  } cases[] = {
      {"empty", "", std::nullopt},
      {"last line torn", line(6) + line(7) + line(8).substr(0, 30), 7},
      {"only a revision needed", line(6) + R"({"revision":9,"kind":"someday"})" + "\n", 9},
      {"later lines without a revision", line(6) + "garbage\n" + R"({"revision":"10"})" + "\n[]\n", 6},
      {"none at all", "garbage\n{}\n", std::nullopt},
      {"no final line feed", line(6) + R"({"revision":11})", 11},
  };
  // Less is asked of a line here than by records(): the kind "someday" does not spoil revision 9.
  // A revision given as the text "10" does not count, so the search goes on back to 6.
  for (const auto& c : cases) {
    write(c.bytes);
    EXPECT_EQ(log().last_revision(), c.revision) << c.name;
  }
  fs::remove(file());
  EXPECT_EQ(log().last_revision(), std::nullopt);
}

TEST_F(HistoryLogTest, LastRevisionWidensItsWindowUntilALineIsWhole) {
  // Only the first line holds a revision; about 200,000 bytes of lines without one follow.
  std::string bytes = line(3);
  while (bytes.size() < 200'000) bytes += R"({"note":")" + std::string(990, 'n') + "\"}\n";
  write(bytes);
  EXPECT_EQ(log().last_revision(), 3);

  // A window that starts exactly at a readable tail of a longer line must not take that tail.
  const std::string tail = R"({"revision":99})";
  // The tail is 15 bytes, so with its line feed 65,520 bytes of filler are needed. Whole 17-byte
  // lines stop at 64,532, and the last line takes the other 988. The 1,000 bytes of slack keep
  // that unsigned subtraction from wrapping.
  std::string filler;
  while (filler.size() < EditHistoryLog::tail_window - tail.size() - 1 - 1'000) filler += "no revision here\n";
  filler += std::string(EditHistoryLog::tail_window - tail.size() - 1 - filler.size() - 1, 'z') + "\n";
  // Read alone, the window's first bytes would give 99, but they end a line that begins with 5,000
  // letters and is not JSON. The answer must come from the line before it.
  write(line(4) + std::string(5'000, 'y') + tail + "\n" + filler);
  ASSERT_EQ(contents().substr(contents().size() - EditHistoryLog::tail_window, tail.size()), tail);
  EXPECT_EQ(log().last_revision(), 4);
}

TEST_F(HistoryLogTest, TrimHalvesOnlyAFileOverTheLimit) {
  const std::size_t limit = EditHistoryLog::trim_limit;
  // Five lines, the first one long enough to reach the size wanted.
  auto five_lines = [&](std::size_t size) {
    std::string rest = line(2) + line(3) + line(4) + line(5);
    // The 3 taken off the padding is the closing quote, brace and line feed, which makes the total
    // exactly the size asked for.
    std::string first = R"({"revision":1,"pad":")";
    first += std::string(size - rest.size() - first.size() - 3, 'p') + "\"}\n";
    return first + rest;
  };

  const std::string at_limit = five_lines(limit);
  ASSERT_EQ(at_limit.size(), limit);
  write(at_limit);
  log().trim();
  EXPECT_EQ(fs::file_size(file()), limit);

  // One byte over the limit is enough. The half is counted in lines, not bytes: of five lines the
  // last two stay, although the first holds nearly all the bytes.
  write(five_lines(limit + 1));
  log().trim();
  EXPECT_EQ(contents(), line(4) + line(5));

  // One unfinished line leaves no line to keep, so the file becomes empty but still exists.
  write(std::string(limit + 1, 'q'));
  log().trim();
  EXPECT_EQ(contents(), "");

  fs::remove(file());
  log().trim();
  EXPECT_FALSE(fs::exists(file()));
}

TEST_F(HistoryLogTest, AFileOverTheBoundIsNeverReadWhole) {
  write("\n");
  fs::resize_file(file(), EditHistoryLog::max_file_bytes);  // sparse: costs no disk
  { std::ofstream(file(), std::ios::binary | std::ios::app) << "\n" << line(7) << line(8); }
  EXPECT_EQ(log().records().size(), 0u);
  EXPECT_EQ(log().last_revision(), 8);
  // The kept end is at most 12,582,912 bytes and starts inside the zero run, whose partial line is
  // dropped. Records can read the small file that is left.
  log().trim();
  EXPECT_EQ(revisions(log().records()), (std::vector<std::int64_t>{7, 8}));
  EXPECT_LE(fs::file_size(file()), EditHistoryLog::trim_limit / 2);
}

TEST_F(HistoryLogTest, ALinkAtTheLogIsNeitherAppendedToNorFollowed) {
  // A foreign file of valid records, just over the trim size (sparse: costs no disk).
  const fs::path victim = dir_ / "victim.txt";
  std::ofstream(victim) << line(1);
  fs::resize_file(victim, EditHistoryLog::trim_limit);
  { std::ofstream(victim, std::ios::binary | std::ios::app) << "\n" << line(2); }
  // The target is over the trim limit, so a trim that followed the link would change this size.
  const std::uintmax_t size = fs::file_size(victim);
  fs::create_symlink(victim, file());

  log().append(edit(3));
  EXPECT_TRUE(log().records().empty());
  EXPECT_EQ(log().last_revision(), std::nullopt);
  log().trim();
  EXPECT_TRUE(fs::is_symlink(file())) << "a trim that cannot read the log leaves it";
  EXPECT_EQ(fs::file_size(victim), size);
  // Opened by its own path the target gives both records, so the empty results above come from the
  // link and not from the contents.
  EXPECT_EQ(revisions(EditHistoryLog::create(victim).records()), (std::vector<std::int64_t>{1, 2}));
}

TEST_F(HistoryLogTest, TheLogOfAPrivateProjectIsPrivate) {
  const fs::path project = dir_ / "talk.vantle";
  std::ofstream(project) << "{}";
  fs::permissions(project, fs::perms::owner_read | fs::perms::owner_write);
  const EditHistoryLog log =
      EditHistoryLog::create(ProjectFile::history_url(project), ProjectFile::sidecar_mode(project, 0644));
  // The mask drops the file type and keeps the permission bits; a failed stat gives 0, which
  // cannot match 0600.
  const auto mode_of = [&] {
    struct stat info {};
    return ::stat(log.file_path().c_str(), &info) == 0 ? info.st_mode & 07777 : 0u;
  };
  log.append(edit(1));
  EXPECT_EQ(mode_of(), 0600u);
  // A trimmed log is a new file: it must not come back readable by others.
  fs::permissions(log.file_path(), fs::perms::owner_read | fs::perms::owner_write);
  { std::ofstream(log.file_path(), std::ios::binary | std::ios::app) << std::string(EditHistoryLog::trim_limit, '\n'); }
  // The blank lines put the file over the limit and record 1 in its older half, so only record 2
  // outlives the trim.
  log.append(edit(2));
  log.trim();
  EXPECT_EQ(revisions(log.records()), (std::vector<std::int64_t>{2}));
  EXPECT_EQ(mode_of(), 0600u);
}

TEST_F(HistoryLogTest, CopiesFollowTheFolderWhenItMoves) {
  fs::create_directories(dir_ / "before");
  const EditHistoryLog first = EditHistoryLog::create(dir_ / "before" / "p.history.jsonl");
  const EditHistoryLog copy = first;
  first.append(edit(1));
  fs::rename(dir_ / "before", dir_ / "after");
  // A path kept as plain text would make this append create the folder "before" again and split
  // the log in two.
  copy.append(edit(2));
  EXPECT_EQ(read_whole_file(dir_ / "after" / "p.history.jsonl").value_or(""), line(1) + line(2));
}

}  // namespace
}  // namespace corvelin
