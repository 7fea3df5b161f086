/*
 * Builds small trees in a scratch folder and compares three ways of counting them: by length, by
 * length rounded up to blocks, and by what the volume has allocated. Lengths and block counts are
 * checked exactly, while allocation depends on the file system and is checked between bounds.
 * Links, missing paths and locked folders show what is counted and what is left out.
 */
#include "core/files/folder_size.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <string>

#include "core/files/testing/scratch_home.h"

namespace corvelin {
namespace {

namespace fs = std::filesystem;

void write_bytes(const fs::path& path, std::size_t count) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << std::string(count, 'x');
}

// lstat reports as a symbolic link's size the length of the target text it stores.
std::uint64_t link_size(const fs::path& target) { return target.native().size(); }

class FolderSize : public ::testing::Test {
 protected:
  ScratchHome scratch_{"folder-size"};
  fs::path at(const std::string& name) const { return scratch_.root() / name; }
};

TEST_F(FolderSize, FilesFoldersAndWhatCannotBeRead) {
  fs::create_directories(at("empty"));
  write_bytes(at("one/ten.bin"), 10);
  write_bytes(at("tree/a.bin"), 3);
  write_bytes(at("tree/deep/er/b.bin"), 4);
  fs::create_directories(at("tree/deep/nothing"));
  fs::create_symlink("nowhere", at("dangling"));

  EXPECT_EQ(folder_size(at("missing")), std::nullopt);
  EXPECT_EQ(folder_size(at("empty")), 0u);
  EXPECT_EQ(folder_size(at("one")), 10u);
  EXPECT_EQ(folder_size(at("one/ten.bin")), 10u);
  EXPECT_EQ(folder_size(at("tree")), 7u) << "folders themselves are not counted";
  EXPECT_EQ(folder_size(at("dangling")), link_size("nowhere")) << "a link is its own size, followed or not";
  // The system resolves the path step by step and fails at "missing"; the ".." after it does not
  // cancel it out.
  EXPECT_EQ(folder_size(at("tree") / "missing" / ".."), std::nullopt);
}

TEST_F(FolderSize, InBlocksEmptyFoldersAndFilesTakeABlockEach) {
  fs::create_directories(at("tree/empty/deeper"));
  write_bytes(at("tree/zero.bin"), 0);
  write_bytes(at("tree/one.bin"), 1);
  write_bytes(at("tree/full.bin"), 4096);
  write_bytes(at("tree/over.bin"), 4097);
  // 0 + 1 + 4096 + 4097 bytes; the two folders add nothing.
  EXPECT_EQ(folder_size(at("tree")), 8194u);
  // Two folders below the root, and files of one, one, one and two blocks.
  EXPECT_EQ(folder_blocks(at("tree"), 4096), 7u * 4096);
  EXPECT_EQ(folder_blocks(at("tree/zero.bin"), 4096), 4096u);
  EXPECT_EQ(folder_blocks(at("missing"), 4096), std::nullopt);

  // Rounding the largest 64-bit length up to a whole block would overflow, so the result stops at
  // the last multiple of 4096 that fits.
  const std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
  for (auto [length, blocks] : {std::pair<std::uint64_t, std::uint64_t>{0, 4096},
                                {1, 4096},
                                {4096, 4096},
                                {4097, 8192},
                                {most, most / 4096 * 4096}})
    EXPECT_EQ(in_blocks(length, 4096), blocks) << length;
}

TEST_F(FolderSize, LinksAreNeverFollowedSoALoopEnds) {
  write_bytes(at("big/huge.bin"), 1 << 20);
  write_bytes(at("small/ten.bin"), 10);
  const fs::path to_big = at("big");
  fs::create_symlink(to_big, at("small/to-big"));
  fs::create_symlink("..", at("small/loop"));
  fs::create_symlink(at("small"), at("small/self"));

  // Each link adds the length of its own target text, 2 for "..", and nothing of the megabyte
  // behind to-big.
  const std::uint64_t links = link_size(to_big) + link_size("..") + link_size(at("small"));
  EXPECT_EQ(folder_size(at("small")), 10u + links);
  EXPECT_EQ(folder_size(at("small/to-big")), link_size(to_big)) << "the path itself is not followed either";
}

TEST_F(FolderSize, DiskUseCountsWhatEveryEntryTakesFromTheVolume) {
  struct statvfs volume {};
  ASSERT_EQ(::statvfs(scratch_.root().c_str(), &volume), 0);
  const std::uint64_t block = volume.f_frsize;
  for (int i = 0; i < 100; ++i) fs::create_directories(at("folders") / std::to_string(i));
  write_bytes(at("small/ten.bin"), 10);
  {
    const int fd = ::open(at("kept.bin").c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    // KEEP_SIZE reserves 1 MiB but leaves the length at 0, so only the allocation shows it.
    ASSERT_EQ(::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, 1 << 20), 0);
    ::close(fd);
    std::ofstream sparse(at("sparse.bin"), std::ios::binary);
    // Seeking to the last byte of 1 GiB and writing just that one leaves a hole before it. The
    // stream closes at the end of the block, before the file is measured.
    sparse.seekp((std::streamoff{1} << 30) - 1);
    sparse.put('x');
  }
  const struct {
    const char* name;
    std::uint64_t length;
    std::uint64_t at_least, at_most;
  } cases[] = {
      {"folders", 0, 101 * block, 1000 * block},        // each empty folder, and the one above them
      {"small", 10, 2 * block, 4 * block},              // a file's one block and its folder's
      {"kept.bin", 0, 1 << 20, (1 << 20) + 4 * block},  // allocated past its end
      {"sparse.bin", 1u << 30, block, 1 << 20},         // long, with one block written
  };
  for (const auto& c : cases) {
    EXPECT_EQ(folder_size(at(c.name)), c.length) << c.name;
    const auto use = disk_use(at(c.name));
    ASSERT_TRUE(use) << c.name;
    EXPECT_GE(*use, c.at_least) << c.name;
    EXPECT_LE(*use, c.at_most) << c.name;
  }
  EXPECT_EQ(disk_use(at("missing")), std::nullopt);
  // A walk that has seen enough ends: past what was asked, short of the whole.
  const auto enough = disk_use(at("folders"), 10 * block);
  // Where a folder takes one block, the top one leaves room for 9 more; the tenth entry passes
  // that and stops the listing, giving 11 blocks of 101.
  ASSERT_TRUE(enough);
  EXPECT_GT(*enough, 10 * block);
  EXPECT_LT(*enough, 101 * block);
}

TEST_F(FolderSize, AFolderThatCannotBeListedAddsNothing) {
  // Permission bits do not keep root out, who would count the hidden 99 bytes as well.
  if (::geteuid() == 0) GTEST_SKIP() << "root lists every folder";
  write_bytes(at("some/ten.bin"), 10);
  write_bytes(at("some/locked/hidden.bin"), 99);
  fs::permissions(at("some/locked"), fs::perms::none);
  const auto size = folder_size(at("some"));
  // Given back as soon as the size is taken, because an ordinary user cannot list or empty a
  // folder without them.
  fs::permissions(at("some/locked"), fs::perms::owner_all);
  EXPECT_EQ(size, 10u);
  fs::permissions(at("some"), fs::perms::none);
  EXPECT_EQ(folder_size(at("some")), 0u) << "the folder itself can be looked at, only not listed";
  fs::permissions(at("some"), fs::perms::owner_all);
}

}  // namespace
}  // namespace corvelin
