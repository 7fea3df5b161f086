/*
 * Checks the ZIP writer from two sides: byte by byte against its fixed layout, and by reading
 * archives back through ZipReader. The archive tests create a writer on a path in a fresh
 * temporary folder, add what entries they need, and call finish before reading, because finish
 * writes the central directory and the end record. Expected offsets are sums of header, name and
 * data lengths, so changing an entry's name or bytes moves the numbers after it.
 */
#include "format/kit_zip/zip_writer.h"

#include <fstream>
#include <iterator>

#include <gtest/gtest.h>
#include <stdlib.h>

#include "format/kit_zip/zip_names.h"
#include "format/kit_zip/zip_reader.h"

namespace corvelin::kit_zip {
namespace {

class ZipWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "zip-writer-XXXXXX").string();
    // mkdtemp replaces the X characters inside the string itself, so pattern holds the real folder
    // name only after this call.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  std::string slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  static std::uint32_t at32(const std::string& s, std::size_t o) {
    return u32_at({reinterpret_cast<const std::uint8_t*>(s.data()), s.size()}, o);
  }
  static std::uint16_t at16(const std::string& s, std::size_t o) {
    return u16_at({reinterpret_cast<const std::uint8_t*>(s.data()), s.size()}, o);
  }

  std::filesystem::path root_;
};

// A date packs as (year - 1980) << 9 | month << 5 | day, a time as hour << 11 | minute << 5 |
// second / 2. For 2024-02-29 12:46:43 that gives 44 << 9 | 2 << 5 | 29 = 0x585D and 12 << 11 | 46
// << 5 | 21 = 0x65D5. Seven year bits end at 1980 + 127 = 2107.
TEST(DosTime, ClampsAndPacks) {
  struct Case {
    std::int64_t seconds;
    DosTime expected;
  } cases[] = {
      {0, {0x0021, 0}},                        // 1970
      {157766400, {0x0021, 0}},                // 1975-01-01
      {315532800, {0x0021, 0}},                // 1980-01-01 00:00:00
      {1704067201, {0x5821, 0}},               // 2024-01-01 00:00:01: the odd second halves down
      {1709210803, {0x585D, 0x65D5}},          // 2024-02-29 12:46:43
      {4354819199, {0xFF9F, 0xBF7D}},          // 2107-12-31 23:59:59, the last one there is
      {4354819200 + 86400 * 40, {0xFE4A, 0}},  // 2108-02-10: the year held, month and day kept
  };
  for (const auto& c : cases) EXPECT_EQ(dos_time(c.seconds), c.expected) << c.seconds;
}

TEST_F(ZipWriterTest, TwoEntriesHaveTheFixedLayout) {
  const auto path = root_ / "two.zip";
  auto writer = ZipWriter::create(path, 1704067201);
  ASSERT_TRUE(writer);
  ASSERT_TRUE(writer->add_folder("fonts//"));
  ASSERT_TRUE(writer->add_bytes("fonts/a.txt", std::string_view("hello")));
  // finish is callable only on an rvalue, hence the move; the writer is spent afterwards.
  ASSERT_TRUE(std::move(*writer).finish());
  const std::string z = slurp(path);

  // Local headers: 30 + "fonts/" (6), then 30 + "fonts/a.txt" (11) + 5 bytes of data.
  const std::size_t second = 36, directory = 36 + 30 + 11 + 5;
  ASSERT_EQ(z.size(), directory + (46 + 6) + (46 + 11) + 22);
  const std::uint32_t hello_crc = 0x3610A686;
  for (const std::size_t at : {std::size_t{0}, second}) {
    EXPECT_EQ(at32(z, at), 0x04034B50u);
    EXPECT_EQ(at16(z, at + 4), 20);
    EXPECT_EQ(at16(z, at + 6), 0x0800);
    EXPECT_EQ(at16(z, at + 8), 0);
    EXPECT_EQ(at16(z, at + 10), 0);       // time
    EXPECT_EQ(at16(z, at + 12), 0x5821);  // date
    EXPECT_EQ(at16(z, at + 28), 0);       // no extra field
  }
  EXPECT_EQ(z.substr(30, 6), "fonts/");
  EXPECT_EQ(at32(z, 14), 0u);
  EXPECT_EQ(at32(z, 18), 0u);
  EXPECT_EQ(at32(z, second + 14), hello_crc);
  EXPECT_EQ(at32(z, second + 18), 5u);
  EXPECT_EQ(at32(z, second + 22), 5u);
  EXPECT_EQ(z.substr(second + 30, 16), "fonts/a.txthello");

  const std::size_t c1 = directory, c2 = directory + 46 + 6;
  // The upper half of the external attributes is a Unix mode: 0x41ED is a folder with 0755, 0x81A4
  // a regular file with 0644. The 0x10 in the folder's lower half is the DOS directory bit.
  struct Central {
    std::size_t at;
    std::uint32_t crc, size, external, offset;
    std::string name;
  } centrals[] = {{c1, 0, 0, 0x41ED0010, 0, "fonts/"}, {c2, hello_crc, 5, 0x81A40000, second, "fonts/a.txt"}};
  for (const auto& c : centrals) {
    EXPECT_EQ(at32(z, c.at), 0x02014B50u);
    EXPECT_EQ(at16(z, c.at + 4), 0x0314);
    EXPECT_EQ(at16(z, c.at + 6), 20);
    EXPECT_EQ(at16(z, c.at + 8), 0x0800);
    EXPECT_EQ(at16(z, c.at + 12), 0);
    EXPECT_EQ(at16(z, c.at + 14), 0x5821);
    EXPECT_EQ(at32(z, c.at + 16), c.crc);
    EXPECT_EQ(at32(z, c.at + 20), c.size);
    EXPECT_EQ(at32(z, c.at + 24), c.size);
    EXPECT_EQ(at16(z, c.at + 28), c.name.size());
    EXPECT_EQ(at32(z, c.at + 30), 0u);  // extra and comment lengths
    EXPECT_EQ(at32(z, c.at + 34), 0u);  // disk and internal attributes
    EXPECT_EQ(at32(z, c.at + 38), c.external) << c.name;
    EXPECT_EQ(at32(z, c.at + 42), c.offset) << c.name;
    EXPECT_EQ(z.substr(c.at + 46, c.name.size()), c.name);
  }
  // Without an archive comment the end record is exactly 22 bytes, so here it starts at 213 - 22 =
  // 191.
  const std::size_t end = z.size() - 22;
  EXPECT_EQ(at32(z, end), 0x06054B50u);
  EXPECT_EQ(at32(z, end + 4), 0u);
  EXPECT_EQ(at16(z, end + 8), 2);
  EXPECT_EQ(at16(z, end + 10), 2);
  EXPECT_EQ(at32(z, end + 12), 46u + 6 + 46 + 11);
  EXPECT_EQ(at32(z, end + 16), directory);
  EXPECT_EQ(at16(z, end + 20), 0);
}

TEST_F(ZipWriterTest, EmptyArchiveIsTheEndRecordAlone) {
  const auto path = root_ / "empty.zip";
  auto writer = ZipWriter::create(path, 0);
  ASSERT_TRUE(writer);
  ASSERT_TRUE(std::move(*writer).finish());
  const std::string z = slurp(path);
  ASSERT_EQ(z.size(), 22u);
  // This field is the central directory's offset, 0 because nothing precedes the end record.
  EXPECT_EQ(at32(z, 16), 0u);
  auto reader = ZipReader::open(path, {});
  ASSERT_TRUE(reader) << reader.error();
  EXPECT_TRUE(reader->entries().empty());
}

TEST_F(ZipWriterTest, FilesRoundTripThroughTheReader) {
  std::string big(200000, '\0');
  // The i / 300 term shifts the pattern every 300 bytes, so it does not simply repeat every 256
  // and a chunk copied twice or out of order is likely to show.
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 + i / 300);
  std::ofstream(root_ / "big.bin", std::ios::binary) << big;
  std::ofstream(root_ / "empty.bin", std::ios::binary);
  const auto path = root_ / "files.zip";
  auto writer = ZipWriter::create(path, 1704067201);
  ASSERT_TRUE(writer);
  ASSERT_TRUE(writer->add_file("logos/big.bin", root_ / "big.bin"));
  ASSERT_TRUE(writer->add_file("empty.bin", root_ / "empty.bin"));
  // A source that cannot be opened must leave no trace: the archive still finishes and the reader
  // finds just the two good entries.
  auto missing = writer->add_file("nope", root_ / "missing.bin");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().code, std::errc::no_such_file_or_directory);
  ASSERT_TRUE(std::move(*writer).finish());

  auto reader = ZipReader::open(path, {});
  ASSERT_TRUE(reader) << reader.error();
  ASSERT_EQ(reader->entries().size(), 2u);
  EXPECT_EQ(reader->entries()[1].size, 0u);
  EXPECT_EQ(reader->entries()[1].crc, 0u);
  auto bytes = reader->read(reader->entries()[0]);
  ASSERT_TRUE(bytes) << bytes.error();
  EXPECT_EQ(*bytes, big);
  const std::string z = slurp(path);
  // The last central record is 46 bytes plus the 9 of "empty.bin" and ends where the end record
  // begins.
  const std::size_t second_central = z.size() - 22 - (46 + 9);
  EXPECT_EQ(at32(z, second_central + 38), 0x81A40000u);
}

TEST_F(ZipWriterTest, UnwritableDestinationIsTheSystemsError) {
  // The parent folders do not exist and create does not make them.
  auto writer = ZipWriter::create(root_ / "no" / "such" / "folder.zip", 0);
  ASSERT_FALSE(writer);
  EXPECT_EQ(writer.error().code, std::errc::no_such_file_or_directory);
}

}  // namespace
}  // namespace corvelin::kit_zip
