/*
 * Runs the file copier on real files, each test in its own folder under the system's temporary
 * directory. Inputs are written with put and results read back with bytes_of, so the checks look
 * at what is on disk as well as at return values. The tests follow a file through its stages:
 * copied under a temporary name, moved to its final name, hashed, dated, and numbered when the
 * name is taken. Failing cases also check what remains afterwards.
 */
#include "api/session/file_copier.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include <gtest/gtest.h>

#include "core/files/read_whole_file.h"

namespace corvelin {
namespace {

namespace fs = std::filesystem;
using namespace file_copier;

class FileCopierTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id separates test programs running at once, and the counter separates tests
    // within one process.
    root_ = fs::temp_directory_path() / fmt::format("corvelin-copier-{}-{}", ::getpid(), counter_++);
    fs::create_directories(root_);
  }
  void TearDown() override { fs::remove_all(root_); }

  fs::path put(const std::string& name, const std::string& bytes) {
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before its path is returned.
    std::ofstream(root_ / name, std::ios::binary) << bytes;
    return root_ / name;
  }
  static std::string bytes_of(const fs::path& p) { return read_whole_file(p).value_or("<none>"); }

  // Static because GoogleTest builds a new fixture object for each test; an ordinary member would
  // start at 0 each time and give every test the same folder.
  static inline int counter_ = 0;
  fs::path root_;
};

TEST_F(FileCopierTest, CopyCarriesDataModeAndDate) {
  // The 7 extra bytes keep the size off a round block boundary, so losing a partial last block
  // would show.
  const fs::path source = put("clip.mov", std::string(3 * 1024 * 1024 + 7, 'x'));
  ::chmod(source.c_str(), 0640);
  keep_date(source, Date{100.5});
  const fs::path temporary = temporary_url(root_ / "out" / "clip.mov");
  EXPECT_EQ(temporary, root_ / "out" / ".clip.mov.vantle-copy");
  fs::create_directories(root_ / "out");

  std::uint64_t last = 0;
  // Each report overwrites the one before, so `last` ends as the final count, which must equal the
  // whole size.
  auto copied = copy(source, temporary, false, nullptr, [&](std::uint64_t n) { last = n; });
  ASSERT_TRUE(copied) << copied.error().to_string();
  EXPECT_TRUE(*copied);
  EXPECT_EQ(last, fs::file_size(source));
  EXPECT_EQ(bytes_of(temporary), bytes_of(source));
  EXPECT_EQ(fs::status(temporary).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_NEAR(file_info(temporary)->modified.seconds, 100.5, 1e-6);

  // A clone where the filesystem makes one, else a copy: either way the same bytes.
  auto cloned = copy(source, root_ / "c2", true, nullptr, nullptr);
  ASSERT_TRUE(cloned);
  EXPECT_EQ(bytes_of(root_ / "c2"), bytes_of(source));
}

TEST_F(FileCopierTest, StaleTemporaryIsReplacedByTheSecondPass) {
  // At 15 bytes the leftovers are longer than the 5 of "fresh", so writing over them without
  // truncating would leave a tail.
  const fs::path source = put("a.txt", "fresh");
  const fs::path temporary = put(".b.txt.vantle-copy", "stale leftovers");
  auto copied = copy(source, temporary, false, nullptr, nullptr);
  ASSERT_TRUE(copied);
  EXPECT_TRUE(*copied);
  EXPECT_EQ(bytes_of(temporary), "fresh");
}

TEST_F(FileCopierTest, FailuresAndCancelLeaveNothing) {
  auto missing = copy(root_ / "nope", root_ / "dest", false, nullptr, nullptr);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message, fmt::format("Couldn't copy {}/nope to {}/dest: No such file or directory.",
                                                 root_.native(), root_.native()));
  EXPECT_FALSE(fs::exists(root_ / "dest"));

  const fs::path source = put("big", std::string(20 * 1024 * 1024, 'y'));
  auto flag = std::make_shared<std::atomic<bool>>(false);
  // The flag goes up only inside the progress callback, so the cancel arrives while the copy is
  // already under way.
  auto cancelled = copy(source, root_ / "dest", false, flag, [&](std::uint64_t) { flag->store(true); });
  ASSERT_FALSE(cancelled);
  EXPECT_TRUE(cancelled.error().cancelled);
  EXPECT_FALSE(fs::exists(root_ / "dest"));

  // The explicit length of 3 keeps the NUL in the name; built from the bare literal, the string
  // would end after "a".
  EXPECT_FALSE(copy(std::string("a\0b", 3), root_ / "dest", false, nullptr, nullptr));
  EXPECT_FALSE(fs::exists(root_ / "dest"));
}

TEST_F(FileCopierTest, MoveIntoPlaceNeverReplaces) {
  const fs::path temporary = put(".x.vantle-copy", "new");
  const fs::path taken = put("x", "old");
  // A taken name is a false value and not an error, so a caller can tell it from a real failure
  // and try another name.
  EXPECT_EQ(move_into_place(temporary, taken), false);
  EXPECT_EQ(bytes_of(taken), "old");
  EXPECT_EQ(bytes_of(temporary), "new");
  EXPECT_EQ(move_into_place(temporary, root_ / "x 2"), true);
  EXPECT_EQ(bytes_of(root_ / "x 2"), "new");
  EXPECT_FALSE(fs::exists(temporary));
  // The move to "x 2" used up the temporary, so now the source is what's missing, and that is an
  // error.
  auto gone = move_into_place(temporary, root_ / "x 3");
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error(), fmt::format("Couldn't move .x.vantle-copy into place at {}/x 3: No such file or directory.",
                                      root_.native()));
}

TEST_F(FileCopierTest, Sha256) {
  EXPECT_EQ(sha256(put("empty", ""), nullptr, nullptr),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(sha256(put("abc", "abc"), nullptr, nullptr),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  auto missing = sha256(root_ / "nope", nullptr, nullptr);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message, fmt::format("Couldn't read {}/nope: No such file or directory.", root_.native()));
  auto flag = std::make_shared<std::atomic<bool>>(true);
  // The flag is already up before the call, so even a 3-byte file must answer as cancelled.
  EXPECT_TRUE(sha256(root_ / "abc", flag, nullptr).error().cancelled);
}

TEST_F(FileCopierTest, KeepDateAndFileInfo) {
  const fs::path file = put("f", "12345");
  keep_date(file, Date{5000.25});
  const auto first = fs::last_write_time(file);
  EXPECT_NEAR(file_info(file)->modified.seconds, 5000.25, 1e-6);
  EXPECT_EQ(file_info(file)->size, 5u);
  keep_date(file, Date{5000.25});
  // Compared in the filesystem's own time type, so a repeat call that shifted the stored time even
  // slightly would show.
  EXPECT_EQ(fs::last_write_time(file), first);

  fs::create_symlink(file, root_ / "link");
  // Five bytes is the size of the target, not of the link itself.
  EXPECT_EQ(file_info(root_ / "link")->size, 5u);
  EXPECT_EQ(file_info(root_), std::nullopt);
  EXPECT_EQ(file_info(root_ / "nope"), std::nullopt);
  keep_date(root_ / "nope", Date{1});  // nothing to do, nothing thrown
}

// The number goes before the last extension only. A dot that starts or ends the name begins no
// extension, and a dot in a folder's name doesn't count, so "a.b/c" gains its number at the very
// end.
TEST(FileCopier, Alongside) {
  const struct {
    const char* path;
    std::int64_t n;
    const char* out;
  } cases[] = {
      {"Movies/clip.mov", 2, "Movies/clip 2.mov"},
      {"archive.tar.gz", 3, "archive.tar 3.gz"},
      {".hidden", 2, ".hidden 2"},
      {"name.", 2, "name. 2"},
      {"/clip.mov", 2, "/clip 2.mov"},
      {"clip.mov", 1, "clip.mov"},
      {"clip.mov", -4, "clip.mov"},
      {"a.b/c", 2, "a.b/c 2"},
      {"", 2, " 2"},
  };
  for (const auto& c : cases) EXPECT_EQ(alongside(c.path, c.n), c.out) << c.path;
}

}  // namespace
}  // namespace corvelin
