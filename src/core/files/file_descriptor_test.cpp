/*
 * Tests the positioned read and write helpers on a temporary file and on a pipe, which has no
 * positions. The fixture removes the file's name in TearDown while the descriptor is still open;
 * its owner closes it when the test object goes.
 */
#include "core/files/file_descriptor.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace corvelin {
namespace {

class PositionedIo : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkstemp fills in the X's in place, so the string must be writable and holds the real path
    // only after the call.
    std::string name = (std::filesystem::temp_directory_path() / "corvelin-fd-XXXXXX").string();
    const int fd = ::mkstemp(name.data());
    ASSERT_GE(fd, 0);
    path_ = name;
    file_.emplace(fd);
  }
  void TearDown() override { std::filesystem::remove(path_); }

  int fd() const { return file_->get(); }

  std::filesystem::path path_;
  // Optional because FileDescriptor has no default constructor and SetUp opens the file later.
  std::optional<FileDescriptor> file_;
};

TEST_F(PositionedIo, WritesAndReadsAtOffsetsWithoutMovingThePosition) {
  const std::vector<std::uint8_t> head = {1, 2, 3, 4, 5, 6};
  const std::vector<std::uint8_t> patch = {9, 9};
  ASSERT_TRUE(write_all_at(fd(), head, 0));
  ASSERT_TRUE(write_all_at(fd(), patch, 2));
  // Moving by 0 from the current position only reports it.
  EXPECT_EQ(::lseek(fd(), 0, SEEK_CUR), 0);

  std::array<std::uint8_t, 4> middle{};
  auto got = read_fully_at(fd(), middle, 1);
  ASSERT_TRUE(got);
  EXPECT_EQ(*got, 4u);
  // The file now holds 1 2 9 9 5 6, so four bytes from offset 1 are 2 9 9 5.
  EXPECT_EQ(middle, (std::array<std::uint8_t, 4>{2, 9, 9, 5}));

  // The end of the file gives a short count, not an error; past the end gives nothing.
  std::array<std::uint8_t, 8> tail{};
  got = read_fully_at(fd(), tail, 4);
  ASSERT_TRUE(got);
  EXPECT_EQ(*got, 2u);
  got = read_fully_at(fd(), tail, 100);
  ASSERT_TRUE(got);
  EXPECT_EQ(*got, 0u);
}

TEST(PositionedIoOnAPipe, IsAnError) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  const FileDescriptor reading(ends[0]), writing(ends[1]);
  const std::vector<std::uint8_t> bytes = {1};
  const auto written = write_all_at(writing.get(), bytes, 0);
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), std::make_error_code(std::errc::invalid_seek));
  std::array<std::uint8_t, 1> into{};
  const auto read = read_fully_at(reading.get(), into, 0);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error(), std::make_error_code(std::errc::invalid_seek));
}

}  // namespace
}  // namespace corvelin
