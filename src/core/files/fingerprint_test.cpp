/*
 * Checks fingerprints against real files in a temporary folder: which bytes go into the hash, what
 * a size that disagrees with the file does, which errors come back and how times are rounded. Most
 * expected digests are built with sha256_hex from the same byte patterns, so the choice of blocks
 * is compared with a plain hash of the chosen bytes. The parsing test needs no files.
 */
#include "core/files/fingerprint.h"

#include <fstream>
#include <optional>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "core/files/modification_date.h"
#include "core/hash/sha256.h"

namespace corvelin::fingerprint {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kMiB = 1024 * 1024;

class FingerprintFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("corvelin-fingerprint-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path write(const std::string& name, const std::string& bytes) {
    const fs::path path = dir_ / name;
    // The stream is a temporary, closed at the end of this statement, so the bytes are in the file
    // before the caller opens the path.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  fs::path dir_;
};

// Bytes that differ at every position, so that any misplaced block changes the digest.
std::string pattern(std::size_t size, unsigned salt = 0) {
  std::string bytes(size, '\0');
  // i * 131 alone repeats every 256 bytes, which would make blocks 1 MiB apart identical. i / 251
  // grows by 4177 or 4178 over 1 MiB, so such bytes differ by 81 or 82 modulo 256.
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + i / 251 + salt) & 0xFF);
  return bytes;
}

TEST_F(FingerprintFiles, HashesWholeUpToTwoMebibytesThenBothEnds) {
  const std::string exact = pattern(2 * kMiB);
  EXPECT_EQ(Fingerprint::content_hash(write("exact", exact), 2 * kMiB).value(), sha256_hex(exact));

  const std::string above = pattern(2 * kMiB + 1);
  // Of these 2 MiB + 1 bytes, the first block covers 0 to kMiB - 1 and the last starts at kMiB +
  // 1, so only the byte at kMiB is left out; that is the one flipped below.
  const std::string ends = above.substr(0, kMiB) + above.substr(above.size() - kMiB);
  const fs::path above_path = write("above", above);
  const Fingerprint f = Fingerprint::compute(above_path).value();
  EXPECT_EQ(f.hash, sha256_hex(ends));
  EXPECT_EQ(f.size, static_cast<std::int64_t>(above.size()));
  EXPECT_EQ(f.modified, FileStat::of(above_path)->modified);

  // A change in the middle is not seen: same hash, same content id.
  std::string changed = above;
  changed[kMiB] = static_cast<char>(changed[kMiB] ^ 1);
  const Fingerprint g = Fingerprint::compute(write("changed", changed)).value();
  EXPECT_EQ(g.hash, f.hash);
  EXPECT_EQ(g.content_id(), f.content_id());

  const fs::path empty = write("empty", "");
  const Fingerprint e = Fingerprint::compute(empty).value();
  EXPECT_EQ(e.hash, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(e.text(), fmt::format("0-{}-{}", e.modified, e.hash));
  EXPECT_EQ(fmt::format("{}", e), e.text());
}

TEST_F(FingerprintFiles, TakesTheGivenSizeWithoutMeasuringAgain) {
  const std::string bytes = pattern(3 * kMiB);
  // The file holds 1 MiB + 10 bytes whatever size is passed below. For 2 MiB + 1 the last block
  // starts at 1 MiB + 1, where 9 bytes remain.
  const fs::path path = write("shrunk", bytes.substr(0, kMiB + 10));
  // Told the file is larger than it is: the last block starts past the end and is empty.
  EXPECT_EQ(Fingerprint::content_hash(path, 3 * kMiB).value(), sha256_hex(bytes.substr(0, kMiB)));
  // Told it is small: the whole file is read, whatever its length.
  EXPECT_EQ(Fingerprint::content_hash(path, 5).value(), sha256_hex(bytes.substr(0, kMiB + 10)));
  // A last block that overlaps the first.
  EXPECT_EQ(Fingerprint::content_hash(path, 2 * kMiB + 1).value(),
            sha256_hex(bytes.substr(0, kMiB) + bytes.substr(kMiB + 1, 9)));
}

TEST_F(FingerprintFiles, ReportsTheSystemErrors) {
  EXPECT_EQ(FileStat::of(dir_ / "missing").error(), std::errc::no_such_file_or_directory);
  EXPECT_EQ(Fingerprint::compute(dir_ / "missing").error(), std::errc::no_such_file_or_directory);
  EXPECT_EQ(Fingerprint::content_hash(dir_ / "missing", 0).error(), std::errc::no_such_file_or_directory);
  // A folder can be asked for its metadata and opened for reading; the error comes from the first
  // read.
  EXPECT_EQ(Fingerprint::compute(dir_).error(), std::errc::is_a_directory);
  EXPECT_FALSE(Fingerprint::compute(fs::path(std::string("a\0b", 3))));
}

TEST_F(FingerprintFiles, MatchesTheStatUntilTheDateMoves) {
  const fs::path path = write("a.mov", "content");
  ASSERT_TRUE(set_modification_date(path, Date{100.25}));
  const Fingerprint f = Fingerprint::compute(path).value();
  // Date counts from 978,307,200 seconds after 1970, so 100.25 becomes 978,307,300,250 ms.
  EXPECT_EQ(f.modified, (978'307'200 + 100) * std::int64_t{1000} + 250);
  EXPECT_TRUE(f.matches_stat(path));

  ASSERT_TRUE(set_modification_date(path, Date{100.251}));
  EXPECT_FALSE(f.matches_stat(path));
  EXPECT_FALSE(f.matches_stat(dir_ / "missing"));
  Fingerprint other_size = f;
  other_size.size += 1;
  ASSERT_TRUE(set_modification_date(path, Date{100.25}));
  EXPECT_TRUE(f.matches_stat(path));
  EXPECT_FALSE(other_size.matches_stat(path));
}

TEST_F(FingerprintFiles, DatesBefore1970RoundDown) {
  const fs::path path = write("old", "x");
  // 1969-12-31 23:59:59.9995 UTC.
  ASSERT_TRUE(set_modification_date(path, Date{-Date::unix_offset - 0.0005}));
  // Stored as -1 s plus about 999,500,000 ns, this gives -1000 + 999 = -1; cutting -0.5 ms towards
  // zero would give 0.
  EXPECT_EQ(FileStat::of(path)->modified, -1);
  EXPECT_NEAR(modification_date_of(path)->seconds, -Date::unix_offset - 0.0005, 1e-6);
}

// A leading or doubled dash is passed over, so a minus sign never reaches the numbers:
// "-12-34-abc" gives size 12. Once two pieces are found, further dashes belong to the hash, which
// is why "12-34--" has the hash "-" while "12-34-" has nothing left for one and fails.
TEST(Fingerprint, ParsesStoredTexts) {
  struct Case {
    std::string_view text;
    std::optional<Fingerprint> parsed;
  } cases[] = {
      {"12-34-abc", Fingerprint{"abc", 12, 34}},
      {"12-34-ab-cd", Fingerprint{"ab-cd", 12, 34}},
      {"12--34-abc", Fingerprint{"abc", 12, 34}},
      {"-12-34-abc", Fingerprint{"abc", 12, 34}},
      {"12-34--", Fingerprint{"-", 12, 34}},
      {"12-34---x", Fingerprint{"--x", 12, 34}},
      {"+12-34-abc", Fingerprint{"abc", 12, 34}},
      {"12-+34-abc", Fingerprint{"abc", 12, 34}},
      {"9223372036854775807-0-h", Fingerprint{"h", INT64_MAX, 0}},
      {"9223372036854775808-0-h", std::nullopt},
      {"12-34-", std::nullopt},
      {"12-34", std::nullopt},
      {"x-34-abc", std::nullopt},
      {"12-3x-abc", std::nullopt},
      {"1 -34-abc", std::nullopt},
      {"+-34-abc", std::nullopt},
      {"", std::nullopt},
      {"---", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(Fingerprint::parse(c.text), c.parsed) << c.text;

  const Fingerprint f{"00ff", 1'048'576, 1'700'000'000'000};
  EXPECT_EQ(f.text(), "1048576-1700000000000-00ff");
  EXPECT_EQ(f.content_id(), "1048576-00ff");
  EXPECT_EQ(Fingerprint::parse(f.text()), f);
}

TEST_F(FingerprintFiles, ReadsUpToOneBlockFromThePosition) {
  const std::string bytes = pattern(kMiB + 100);
  const fs::path path = write("blocks", bytes);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(read_up_to(fd).value(), bytes.substr(0, kMiB));
  // The descriptor keeps its position between calls: 1 MiB, then the 100 bytes left, then an empty
  // text at the end.
  EXPECT_EQ(read_up_to(fd).value(), bytes.substr(kMiB));
  EXPECT_EQ(read_up_to(fd).value(), "");
  ::close(fd);
  EXPECT_FALSE(read_up_to(-1));
}

}  // namespace
}  // namespace corvelin::fingerprint
