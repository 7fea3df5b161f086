/*
 * Exercises the readers on real files in a folder made afresh for each test. The sizes are chosen
 * around two borders: the 64 KiB read buffer, so that contents have to be joined from several
 * reads, and the limit or cap itself, tried at and next to the file's length. Refusals are
 * compared by exact error code, since folders, pipes, links and oversized files each have their
 * own.
 */
#include "core/files/read_whole_file.h"

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvelin {
namespace {

namespace fs = std::filesystem;

// Gives each test its own folder, removed again when the test ends.
class ReadWholeFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep test processes that run at the same time out of each
    // other's folders.
    dir_ = fs::temp_directory_path() / ("corvelin-read-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A run that was killed may have left a folder under the same name, as process ids are reused.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(ReadWholeFile, ReadsBytesAndRefusesWhatIsNoRegularFile) {
  // 200,000 bytes need at least four reads. The NUL and the 0xFF byte show that contents are
  // treated as raw bytes, neither cut at a terminator nor checked as text.
  std::string big(200'000, 'x');
  big[7] = '\0';
  big.back() = '\xFF';
  std::ofstream(dir_ / "big.bin", std::ios::binary) << big;
  std::ofstream(dir_ / "empty.json", std::ios::binary);
  EXPECT_EQ(read_whole_file(dir_ / "big.bin").value(), big);
  EXPECT_EQ(read_whole_file(dir_ / "empty.json").value(), "");

  fs::create_directory(dir_ / "folder.json");
  EXPECT_EQ(read_whole_file(dir_ / "folder.json").error(), std::make_error_code(std::errc::is_a_directory));
  EXPECT_EQ(read_whole_file(dir_ / "missing.json").error(), std::make_error_code(std::errc::no_such_file_or_directory));
  // A pipe nobody writes to is refused at once instead of blocking the reader.
  ASSERT_EQ(::mkfifo((dir_ / "pipe.json").c_str(), 0600), 0);
  EXPECT_EQ(read_whole_file(dir_ / "pipe.json").error(), std::make_error_code(std::errc::invalid_argument));
}

TEST_F(ReadWholeFile, ReadsNoMoreThanTheLimit) {
  const std::string bytes(150'000, 'y');
  std::ofstream(dir_ / "long.bin", std::ios::binary) << bytes;
  // The limits fall inside the second buffer, exactly on the file's length, one past it and at
  // zero; only the first and last shorten the result.
  EXPECT_EQ(read_file_up_to(dir_ / "long.bin", 100'001).value(), bytes.substr(0, 100'001));
  EXPECT_EQ(read_file_up_to(dir_ / "long.bin", 150'000).value(), bytes);
  EXPECT_EQ(read_file_up_to(dir_ / "long.bin", 150'001).value(), bytes);
  EXPECT_EQ(read_file_up_to(dir_ / "long.bin", 0).value(), "");
  EXPECT_EQ(read_file_up_to(dir_ / "missing.bin", 10).error(),
            std::make_error_code(std::errc::no_such_file_or_directory));
}

TEST_F(ReadWholeFile, AFileOverTheCapIsRefusedByItsSize) {
  const std::string bytes(1000, 'c');
  std::ofstream(dir_ / "doc.json", std::ios::binary) << bytes;
  // A file of exactly the cap is accepted; one byte less of cap refuses it.
  EXPECT_EQ(read_file_within(dir_ / "doc.json", 1000).value(), bytes);
  EXPECT_EQ(read_file_within(dir_ / "doc.json", 999).error(), std::make_error_code(std::errc::file_too_large));
  fs::resize_file(dir_ / "doc.json", std::uintmax_t{1} << 40);  // sparse: a whole read would never end
  EXPECT_EQ(read_file_within(dir_ / "doc.json", 1000).error(), std::make_error_code(std::errc::file_too_large));
  fs::create_symlink(dir_ / "doc.json", dir_ / "link.json");
  // read_file_within refuses links by default, so the open itself fails. The target is over the
  // cap too, but its size is never looked at, hence this error and not file_too_large.
  EXPECT_EQ(read_file_within(dir_ / "link.json", 1000).error(),
            std::make_error_code(std::errc::too_many_symbolic_link_levels));
  EXPECT_EQ(size_cap_text(std::size_t{256} << 20), "256 MiB");
  EXPECT_EQ(size_cap_text(64 * 1024), "64 KiB");
  EXPECT_EQ(size_cap_text(1000), "1000 bytes");
}

TEST_F(ReadWholeFile, HandsOverPiecesUntilTheReaderStops) {
  std::string bytes(300'000, 'z');
  bytes[123'456] = '\0';
  std::ofstream(dir_ / "long.bin", std::ios::binary) << bytes;
  std::string all;
  int pieces = 0;
  ASSERT_TRUE(read_file_in_pieces(dir_ / "long.bin", [&](std::string_view piece) {
    all += piece;
    ++pieces;
    return true;
  }));
  EXPECT_EQ(all, bytes);
  // 300,000 bytes can't fit one 65,536-byte buffer.
  EXPECT_GT(pieces, 1);

  pieces = 0;
  // Stopping early counts as success, and no piece follows the one that was answered with false.
  ASSERT_TRUE(read_file_in_pieces(dir_ / "long.bin", [&](std::string_view) { return ++pieces < 2; }));
  EXPECT_EQ(pieces, 2);
  fs::create_directory(dir_ / "folder");
  EXPECT_EQ(read_file_in_pieces(dir_ / "folder", [](std::string_view) { return true; }).error(),
            std::make_error_code(std::errc::is_a_directory));
}

}  // namespace
}  // namespace corvelin
